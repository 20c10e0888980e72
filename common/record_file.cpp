/*
 * Serves a file byte by byte while one 64 KiB buffer moves the bytes in blocks. position_ counts
 * what the caller has taken or put, so the host's offset can be ahead of it after a read and
 * behind it while writes wait. Reads call Refill once the buffer is used up; writes gather there
 * until Flush. length_ is set at opening and afterwards grows only with writes.
 */
#include "common/record_file.hpp"

#include <cstring>

#include "base/run_error.hpp"
#include "base/stop_signals.hpp"

namespace pc {

RecordFile::~RecordFile() {
  if (!file_.IsOpen() || write_length_ == 0) return;
  try {
    file_.WriteAll(buffer_.get(), write_length_, Where::current());
  } catch (const RunError&) {
    // Unwinding already; what could be written has been.
  }
}

void RecordFile::AllocateBuffer() {
  if (!buffer_) buffer_ = std::make_unique<uint8_t[]>(kBlockSize);
  read_next_ = read_end_ = write_length_ = 0;
  position_ = 0;
  block_start_ = 0;
  write_failed_ = false;
}

void RecordFile::Open(const std::string& name, Where where) {
  file_.Open(name, FileAccess::kReadWrite, where);
  AllocateBuffer();
  length_ = file_.Length(where);
}

// A file that is not regular gets length 0, so AtEnd holds from the start.
void RecordFile::Open(HostFile&& file, Where) {
  file_ = std::move(file);
  AllocateBuffer();
  length_ = file_.IsRegular() ? file_.StatusAtOpen().size : 0;
}

void RecordFile::Create(const std::string& name, Where where, FileAccess access) {
  file_.Open(name, access, where);
  AllocateBuffer();
  length_ = 0;
}

void RecordFile::Rewind(Where where) {
  Flush(where);
  // A file that the buffer holds whole is not read again.
  if (block_start_ == 0 && static_cast<int64_t>(read_end_) == length_ && length_ > 0) {
    read_next_ = 0;
    position_ = 0;
    return;
  }
  file_.SeekTo(0, where);
  read_next_ = read_end_ = 0;
  position_ = 0;
}

// Runs only when the buffer is used up, so loading goes on at position_. A 100000-byte file is
// asked for as 65536, then 34464 bytes; after a shorter read the next call asks for the rest.
void RecordFile::Refill(Where where) {
  CheckStop();
  read_next_ = read_end_ = 0;
  block_start_ = position_;
  int64_t left = length_ - position_;
  if (left <= 0) return;
  size_t want = left < static_cast<int64_t>(kBlockSize) ? static_cast<size_t>(left) : kBlockSize;
  read_end_ = file_.Read(buffer_.get(), want, where);
  // The file was shorter than it was when it was opened: a read past its end.
  if (read_end_ == 0) ThrowRunError(kErrReadPastEnd, where);
}

uint8_t RecordFile::ReadRecordSlow(Where where) {
  // Past this test a byte is left, so Refill loads at least one or throws, and the index below is
  // valid.
  if (AtEnd()) ThrowRunError(kErrReadPastEnd, where);
  Refill(where);
  ++position_;
  return buffer_[read_next_++];
}

std::span<const uint8_t> RecordFile::Buffered(Where where) {
  if (read_next_ == read_end_ && !AtEnd()) Refill(where);
  return {buffer_.get() + read_next_, read_end_ - read_next_};
}

// Flushes only when more bytes are waiting: with 65530 pending, 10 new ones go in as 6, a flush,
// then 4.
void RecordFile::WriteBlock(const uint8_t* bytes, size_t count, Where where) {
  while (count > 0) {
    if (write_length_ == kBlockSize) Flush(where);
    size_t room = kBlockSize - write_length_;
    size_t take = count < room ? count : room;
    std::memcpy(buffer_.get() + write_length_, bytes, take);
    write_length_ += take;
    bytes += take;
    count -= take;
    position_ += static_cast<int64_t>(take);
  }
  if (position_ > length_) length_ = position_;
}

void RecordFile::Flush(Where where) {
  CheckStop();
  if (write_length_ == 0) return;
  size_t count = write_length_;
  write_length_ = 0;  // whatever happens, these bytes are not written twice
  try {
    file_.WriteAll(buffer_.get(), count, where);
  } catch (...) {
    write_failed_ = true;
    throw;
  }
}

void RecordFile::Close(Where where) {
  if (!file_.IsOpen()) return;
  Flush(where);
  file_.Close(where);
}

}  // namespace pc
