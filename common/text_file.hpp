#pragma once
// Text files: read in lines that end at CR (an LF right after it is skipped; an LF alone is
// an ordinary character), with a Ctrl-Z or the physical end ending the file; written with
// CR LF line ends.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include "base/source_site.hpp"

#include "base/bytes.hpp"
#include "host/host_file.hpp"

namespace pc {

inline constexpr size_t kTextLineLimit = 255;  // characters of a line that are kept

// A run of characters above code 32 judged as a signed 16-bit decimal number as it is read,
// however long it is: a sign first, then digits.
class IntegerRun {
 public:
  void Add(char c) {
    if (!any_ && (c == '+' || c == '-')) {
      negative_ = c == '-';
    } else if (c >= '0' && c <= '9') {
      digits_ = true;
      if (value_ <= 32768) value_ = value_ * 10 + (c - '0');
    } else {
      valid_ = false;
    }
    any_ = true;
  }
  // 0 for no run; a bad one, or one out of range, is run-time error 106.
  int16_t Value(SourceSite where = SourceSite::current()) const;

 private:
  bool any_ = false, negative_ = false, digits_ = false, valid_ = true;
  int32_t value_ = 0;
};

class TextReader {
 public:
  using Where = SourceSite;
  static constexpr size_t kBlockSize = 64 * 1024;  // stays in the cache while it is scanned
  static constexpr size_t kReadAhead = 64;         // readable bytes after a run of ForEachRun

  // block_size: the bytes one read takes (tests give small ones, so that lines lie across
  // the blocks).
  explicit TextReader(size_t block_size = kBlockSize) : block_size_(block_size) {}

  // Read access. A plain file is read as far as it was long when it was opened; one that
  // ends before that (it was cut meanwhile) stops the reading with run-time error 100.
  void Open(const std::string& name, Where where = Where::current());
  // A file that is open already (the existence probe's); the buffer of an earlier file is kept.
  void Open(HostFile&& file);
  // Bytes in memory, read as a file of that length would be (they must stay as they are
  // until the next Open): for tests and for a program held in memory already.
  void OpenText(std::string_view text);
  // Back to the start of the file that is open, whatever its name leads to by now.
  void Rewind(Where where = Where::current());
  void Close(Where where = Where::current());

  // Never blocks, changes nothing. How long the open file was when it was opened (what is
  // read of a plain file, or the text's length); 0 for anything else.
  int64_t SizeAtOpen() const {
    return text_               ? static_cast<int64_t>(text_->size())
           : file_.IsRegular() ? file_.StatusAtOpen().size
                               : 0;
  }

  // True at the physical end and in front of a Ctrl-Z.
  bool AtEnd(Where where = Where::current()) {
    return next_ < end_ ? buffer_[next_] == kCtrlZ : AtEndAfterFill(where);
  }
  // One line: its first 255 characters are kept, the rest of it is skipped; *full_length,
  // when asked for, gets how many characters the line had.
  void ReadLine(std::string& line, Where where = Where::current(), size_t* full_length = nullptr);
  // Calls on_line(line, full_length) with every line up to the end of the file, as ReadLine
  // gives them. The view points into the read buffer (or into scratch, for a line that lies
  // across two blocks or that a Ctrl-Z ends) and holds until the next read; lines that lie
  // whole in the buffer are neither copied nor read by a call each.
  template <typename OnLine>
  void ForEachLine(std::string& scratch, OnLine&& on_line, Where where = Where::current()) {
    while (!AtEnd(where)) {
      const uint8_t* base = buffer_.get();
      while (next_ < end_) {
        const uint8_t* start = base + next_;
        size_t available = end_ - next_;
        const void* cr = std::memchr(start, kCr, available);
        // The line, and the byte after its CR, must lie in the buffer, with no Ctrl-Z.
        if (!cr || static_cast<const uint8_t*>(cr) + 1 >= start + available) break;
        size_t run = static_cast<size_t>(static_cast<const uint8_t*>(cr) - start);
        if (first_ctrl_z_ <= next_ + run) break;
        next_ += run + 1;
        if (base[next_] == kLf) ++next_;
        on_line(std::string_view(reinterpret_cast<const char*>(start),
                                 run < kTextLineLimit ? run : kTextLineLimit),
                run);
      }
      if (AtEnd(where)) break;
      size_t full_length = 0;
      ReadLine(scratch, where, &full_length);
      on_line(std::string_view(scratch), full_length);
    }
  }

  // Calls on_bytes(bytes) with the file's bytes from where the reading stands, in order, up to
  // its first Ctrl-Z (or its end), as the buffer holds them: lines and line ends as they are.
  // Blocks while it reads the file; a read that fails throws as ReadLine does.
  template <typename OnBytes>
  void ForEachBlock(OnBytes&& on_bytes, Where where = Where::current()) {
    while (!AtEnd(where)) {
      size_t limit = first_ctrl_z_ < end_ ? first_ctrl_z_ : end_;
      on_bytes(
          std::string_view(reinterpret_cast<const char*>(buffer_.get()) + next_, limit - next_));
      next_ = limit;
    }
  }

  // Like ForEachLine, for a caller that finds the lines of a whole block itself: calls
  // on_run(bytes, ctrl_z_after) with the buffer's bytes from the next line on, up to the first
  // Ctrl-Z (ctrl_z_after true) or the end of the buffer; on_run returns how many of them it
  // took, whole lines only, each with its CR and the LF right after it. A line whose CR is the
  // last of the bytes is whole only with ctrl_z_after (an LF may follow in the next block).
  // The kReadAhead bytes after the run can be read too (what they hold is no part of it).
  // The lines on_run leaves (those that lie across two blocks) go to on_line as ForEachLine
  // gives them. Blocks while it reads the file; a read that fails throws as ReadLine does.
  template <typename OnRun, typename OnLine>
  void ForEachRun(std::string& scratch, OnRun&& on_run, OnLine&& on_line,
                  Where where = Where::current()) {
    while (!AtEnd(where)) {
      bool ctrl_z_after = first_ctrl_z_ < end_;
      size_t limit = ctrl_z_after ? first_ctrl_z_ : end_;
      if (limit > next_) {
        next_ += on_run(
            std::string_view(reinterpret_cast<const char*>(buffer_.get()) + next_, limit - next_),
            ctrl_z_after);
      }
      if (AtEnd(where)) break;
      size_t full_length = 0;
      ReadLine(scratch, where, &full_length);
      on_line(std::string_view(scratch), full_length);
    }
  }

 private:
  bool Fill(Where where) { return next_ < end_ || Refill(where); }  // false at the end
  bool Refill(Where where);
  bool AtEndAfterFill(Where where);
  void SkipLfAfterCr(Where where);

  HostFile file_;
  std::optional<std::string_view> text_;  // read instead of a file, with OpenText
  std::unique_ptr<uint8_t[]> buffer_;
  size_t next_ = 0;
  size_t end_ = 0;
  size_t block_size_;
  size_t first_ctrl_z_ = 0;  // of the buffer's bytes; end_ when there is none
  bool physical_end_ = false;
  bool whole_file_buffered_ = false;  // the first block held all of it: a rewind reads nothing
  int64_t read_ = 0;                  // bytes of the file read into the buffers
};

class TextWriter {
 public:
  using Where = SourceSite;

  TextWriter() = default;
  TextWriter(TextWriter&&) noexcept = default;
  ~TextWriter();  // what was written reaches the file

  void Create(const std::string& name, Where where = Where::current());
  // An existing file; the first Ctrl-Z in its last 128 bytes and all after it are cut first.
  // Then every write goes to the file's end as it is at that moment (AppendFromNowOn).
  void OpenForAppend(const std::string& name, Where where = Where::current());
  // Every write goes to the file's end as it is at that moment, so that programs writing the
  // same file at once never overwrite each other's lines.
  void AppendFromNowOn(Where where = Where::current());
  void Write(std::string_view text, Where where = Where::current());
  void WriteLine(std::string_view text, Where where = Where::current());
  void Flush(Where where = Where::current());
  void Close(Where where = Where::current());
  bool IsOpen() const { return file_.IsOpen(); }

 private:
  HostFile file_;
  std::string pending_;
};

}  // namespace pc
