#pragma once
// A program's lines as the PC-1360 reads them from the cable: each ends at CR LF, CR or LF,
// wherever the file's bytes are cut into blocks. Memory: the one line that lies across two
// blocks, up to the longest line the machine could take.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "basic/byte_marks.hpp"

namespace pc::basic {

enum class LineEnd : uint8_t { kCr, kCrLf, kLf, kNone };

class ProgramLines {
 public:
  // Longer than any line the machine reads (it edits 80 characters and stores a body of 254
  // bytes): the rest of such a line is dropped, and the line is said to be cut.
  static constexpr size_t kLongestLine = 64 * 1024;

  // Never blocks. The next file starts: its first line is line 1.
  void Start() {
    pending_.clear();
    after_cr_ = false;
    cut_ = false;
    file_line_ = 0;
  }

  // Never blocks. The file's next bytes (up to, not with, its first Ctrl-Z): calls
  // on_line(line, end, file_line, cut) for each line they end, line without its line end,
  // file_line counted from 1, cut when the line was longer than kLongestLine.
  template <typename OnLine>
  void Feed(std::string_view bytes, OnLine&& on_line) {
    size_t at = 0;
    if (after_cr_) {
      after_cr_ = false;
      if (!bytes.empty() && bytes[0] == '\n') {
        ++at;
        pending_end_ = LineEnd::kCrLf;
      }
      Deliver(on_line);
    }
    while (at < bytes.size()) {
      const char* start = bytes.data() + at;
      const size_t left = bytes.size() - at;
      const size_t run = BytesBeforeLineEnd(start, left);
      if (run == left) {  // the line goes on in the next bytes
        Keep(std::string_view(start, run));
        return;
      }
      const bool cr_end = start[run] == '\r';
      at += run + 1;
      if (cr_end && at == bytes.size()) {  // its LF, if any, comes with the next bytes
        Keep(std::string_view(start, run));
        after_cr_ = true;
        pending_end_ = LineEnd::kCr;
        return;
      }
      LineEnd end = LineEnd::kLf;
      if (cr_end) {
        end = bytes[at] == '\n' ? LineEnd::kCrLf : LineEnd::kCr;
        at += end == LineEnd::kCrLf;
      }
      if (pending_.empty() && !cut_) {
        on_line(std::string_view(start, run), end, ++file_line_, false);
      } else {
        Keep(std::string_view(start, run));
        pending_end_ = end;
        Deliver(on_line);
      }
    }
  }

  // Never blocks. The file has ended: a last line without a line end is a line too.
  template <typename OnLine>
  void Finish(OnLine&& on_line) {
    if (after_cr_) {
      after_cr_ = false;
      Deliver(on_line);
    } else if (!pending_.empty() || cut_) {
      pending_end_ = LineEnd::kNone;
      Deliver(on_line);
    }
  }

 private:
  void Keep(std::string_view part) {
    if (pending_.size() + part.size() > kLongestLine) {
      cut_ = true;
      part = part.substr(0, kLongestLine - pending_.size());
    }
    pending_.append(part);
  }

  template <typename OnLine>
  void Deliver(OnLine&& on_line) {
    on_line(std::string_view(pending_), pending_end_, ++file_line_, cut_);
    pending_.clear();
    cut_ = false;
  }

  // The bytes before the first CR or LF (size when there is none), eight at a time: one look
  // at each byte, whichever line end the file uses.
  static size_t BytesBeforeLineEnd(const char* bytes, size_t size) {
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      uint64_t chunk;
      std::memcpy(&chunk, bytes + i, 8);
      // Only the lowest mark of each test is exact, and only the lowest of both is used.
      const uint64_t marks = FirstMarkOfByte(chunk, '\r') | FirstMarkOfByte(chunk, '\n');
      if (marks) return i + static_cast<size_t>(std::countr_zero(marks)) / 8;
    }
    while (i < size && bytes[i] != '\r' && bytes[i] != '\n') ++i;
    return i;
  }

  std::string pending_;
  LineEnd pending_end_ = LineEnd::kNone;
  bool after_cr_ = false;  // the last byte fed was a CR: an LF right after it belongs to it
  bool cut_ = false;
  int64_t file_line_ = 0;
};

}  // namespace pc::basic
