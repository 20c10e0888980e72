/*
 * Reads text in blocks and gathers written text until 4096 bytes are pending. Reading goes through
 * Fill, which calls Refill once next_ has reached end_; Refill sets end_, first_ctrl_z_ and
 * physical_end_ together, and the scanning loops of the header rely on them agreeing. A Ctrl-Z is
 * not stepped over, so the reader stays at its end until Rewind or another Open. Written bytes
 * wait in pending_ until Flush, Close or the destructor hands them on.
 */
#include "common/text_file.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/run_error.hpp"
#include "base/stop_signals.hpp"

namespace pc {

void TextReader::Open(const std::string& name, Where where) {
  // Opened into a local first: if that throws, the reader keeps its earlier file and position.
  HostFile file;
  file.Open(name, FileAccess::kReadOnly, where);
  Open(std::move(file));
}

void TextReader::Open(HostFile&& file) {
  file_ = std::move(file);
  text_.reset();
  if (!buffer_) buffer_ = std::make_unique<uint8_t[]>(block_size_ + kReadAhead);
  next_ = end_ = 0;
  physical_end_ = false;
  whole_file_buffered_ = false;
  read_ = 0;
}

void TextReader::OpenText(std::string_view text) {
  // Must come before text_ is set, since Open resets it.
  Open(HostFile());
  text_ = text;
}

void TextReader::Rewind(Where where) {
  // The block in memory is the whole file, so end_ and first_ctrl_z_ still hold and only the
  // position goes back.
  if (whole_file_buffered_) {
    next_ = 0;
    return;
  }
  if (!text_) file_.SeekTo(0, where);
  next_ = end_ = 0;
  physical_end_ = false;
  read_ = 0;
}

void TextReader::Close(Where where) {
  if (text_) {
    text_.reset();
    return;
  }
  file_.Close(where);
}

bool TextReader::Refill(Where where) {
  if (physical_end_) return false;
  CheckStop();
  // Both are 0 only before the first fill after an Open or a full Rewind; later fills come with
  // next_ at a nonzero end_.
  bool first_block = end_ == 0 && next_ == 0;
  next_ = 0;
  if (text_) {
    const size_t at = static_cast<size_t>(read_);
    end_ = std::min(text_->size() - at, block_size_);
    std::memcpy(buffer_.get(), text_->data() + at, end_);
    read_ += static_cast<int64_t>(end_);
    physical_end_ = at + end_ >= text_->size();
  } else if (file_.IsRegular()) {
    // A plain file is read as far as it was long when it was opened: what it grew by since
    // is no part of what was measured, and one that ends before that length was cut while
    // it was read, which is a read past its end.
    const int64_t left = file_.StatusAtOpen().size - read_;
    // With 100 bytes and blocks of 64 this asks for 64, then 36; an empty file asks for none and
    // ends at once.
    const size_t want =
        left < static_cast<int64_t>(block_size_) ? static_cast<size_t>(left) : block_size_;
    end_ = want > 0 ? file_.Read(buffer_.get(), want, where) : 0;
    if (end_ < want) ThrowRunError(kErrReadPastEnd, where);
    read_ += static_cast<int64_t>(end_);
    physical_end_ = read_ >= file_.StatusAtOpen().size;
  } else {
    // Anything else is read until it ends: a block that is not full ends at its end.
    end_ = file_.Read(buffer_.get(), block_size_, where);
    // Input that ends exactly at a block's end takes one more read, which gives 0 bytes.
    if (end_ < block_size_) physical_end_ = true;
  }
  whole_file_buffered_ = first_block && physical_end_;
  const void* ctrl_z = std::memchr(buffer_.get(), kCtrlZ, end_);
  first_ctrl_z_ =
      ctrl_z ? static_cast<size_t>(static_cast<const uint8_t*>(ctrl_z) - buffer_.get()) : end_;
  return end_ > 0;
}

bool TextReader::AtEndAfterFill(Where where) {
  return !Fill(where) || buffer_[next_] == kCtrlZ;
}

void TextReader::SkipLfAfterCr(Where where) {
  // The LF may be the first byte of the next block; filling overwrites the buffer, so ReadLine has
  // copied its line by then.
  if (Fill(where) && buffer_[next_] == kLf) ++next_;
}

// At the end of the file the loop is not entered and *full_length keeps the caller's value. A line
// of 300 characters gives 255 in line and 300 in *full_length.
void TextReader::ReadLine(std::string& line, Where where, size_t* full_length) {
  line.clear();
  size_t length = 0;
  while (Fill(where)) {
    const uint8_t* start = buffer_.get() + next_;
    size_t available = end_ - next_;
    const void* cr = std::memchr(start, kCr, available);
    size_t run = cr ? static_cast<size_t>(static_cast<const uint8_t*>(cr) - start) : available;
    // A Ctrl-Z before the line end ends the file; it stays unread.
    const void* ctrl_z = std::memchr(start, kCtrlZ, run);
    if (ctrl_z) run = static_cast<size_t>(static_cast<const uint8_t*>(ctrl_z) - start);
    if (line.size() < kTextLineLimit) {
      size_t keep = std::min(run, kTextLineLimit - line.size());
      line.append(reinterpret_cast<const char*>(start), keep);
    }
    next_ += run;
    length += run;
    if (full_length) *full_length = length;
    if (ctrl_z) return;
    if (cr) {
      ++next_;
      SkipLfAfterCr(where);
      return;
    }
  }
}

int16_t IntegerRun::Value(SourceSite where) const {
  if (!any_) return 0;
  if (!valid_ || !digits_) ThrowRunError(kErrInvalidNumber, where);
  // Add stops taking digits in once value_ is above 32768, so it stays at most 327689 and cannot
  // overflow. 32768 itself passes only with a minus sign.
  int32_t value = negative_ ? -value_ : value_;
  if (value < -32768 || value > 32767) ThrowRunError(kErrInvalidNumber, where);
  return static_cast<int16_t>(value);
}

// Writes directly, not through Flush, whose CheckStop would throw on a pending stop signal and
// leave the bytes unwritten.
TextWriter::~TextWriter() {
  if (!file_.IsOpen() || pending_.empty()) return;
  try {
    file_.WriteAll(reinterpret_cast<const uint8_t*>(pending_.data()), pending_.size(),
                   Where::current());
  } catch (const RunError&) {
    // Unwinding already; what could be written has been.
  }
}

void TextWriter::Create(const std::string& name, Where where) {
  file_.Open(name, FileAccess::kCreate, where);
  pending_.clear();
}

void TextWriter::OpenForAppend(const std::string& name, Where where) {
  file_.Open(name, FileAccess::kReadWrite, where);
  pending_.clear();
  int64_t length = file_.Length(where);
  if (length > 0) {
    uint8_t tail[128];
    // For 206 bytes with the first Ctrl-Z of the tail at 204, start is 78, the match lies at
    // tail[126] and the file is cut to 204 bytes.
    int64_t start = length > 128 ? length - 128 : 0;
    size_t got = file_.ReadAt(start, tail, static_cast<size_t>(length - start), where);
    const void* ctrl_z = std::memchr(tail, kCtrlZ, got);
    if (ctrl_z) file_.Truncate(start + (static_cast<const uint8_t*>(ctrl_z) - tail), where);
  }
  file_.AppendFromNowOn(where);
}

void TextWriter::AppendFromNowOn(Where where) {
  file_.AppendFromNowOn(where);
}

void TextWriter::Write(std::string_view text, Where where) {
  pending_.append(text);
  if (pending_.size() >= 4096) Flush(where);
}

void TextWriter::WriteLine(std::string_view text, Where where) {
  pending_.append(text);
  pending_.append("\r\n");
  // Tested after the CR LF is added, so a flush from here never parts a line from its end.
  if (pending_.size() >= 4096) Flush(where);
}

void TextWriter::Flush(Where where) {
  // Before the swap: when this throws, the bytes are still in pending_ for the destructor to
  // write.
  CheckStop();
  if (pending_.empty()) return;
  std::string out;
  out.swap(pending_);  // whatever happens, these bytes are not written twice
  file_.WriteAll(reinterpret_cast<const uint8_t*>(out.data()), out.size(), where);
}

void TextWriter::Close(Where where) {
  if (!file_.IsOpen()) return;
  Flush(where);
  file_.Close(where);
}

}  // namespace pc
