#pragma once
// A file of one-byte records: each ReadRecord takes exactly one byte, each WriteRecord puts
// exactly one. The bytes move in large blocks; what a program observes is the same as one
// byte at a time, and a block interface lets the fast paths work on many bytes at once.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include "base/source_site.hpp"

#include "host/host_file.hpp"

namespace pc {

class RecordFile {
 public:
  using Where = SourceSite;
  static constexpr size_t kBlockSize = 64 * 1024;  // stays in the cache while it is worked on

  RecordFile() = default;
  RecordFile(RecordFile&&) noexcept = default;
  RecordFile& operator=(RecordFile&&) noexcept = default;
  ~RecordFile();  // flushes what was written, then closes

  void Open(const std::string& name, Where where = Where::current());  // read-write access
  // A file that is open already: the existence probe's, or a new temporary file.
  void Open(HostFile&& file, Where where = Where::current());
  // New or emptied (access kCreate, or kCreateChecked).
  void Create(const std::string& name, Where where = Where::current(),
              FileAccess access = FileAccess::kCreate);
  // Back to the first record of the file that is open, whatever its name leads to by now.
  void Rewind(Where where = Where::current());

  uint8_t ReadRecord(Where where = Where::current()) {
    if (read_next_ < read_end_) {
      ++position_;
      return buffer_[read_next_++];
    }
    return ReadRecordSlow(where);
  }
  void WriteRecord(uint8_t byte, Where where = Where::current()) {
    if (write_length_ == kBlockSize) Flush(where);
    buffer_[write_length_++] = byte;
    ++position_;
    if (position_ > length_) length_ = position_;
  }

  bool AtEnd() const { return position_ >= length_; }
  int64_t FileLength() const { return length_; }
  bool IsOpen() const { return file_.IsOpen(); }
  HostFile& Host() { return file_; }

  // The bytes already read ahead (refilled when none are left; empty only at the end).
  // Consume tells how many of them the caller has taken.
  std::span<const uint8_t> Buffered(Where where = Where::current());
  void Consume(size_t count) {
    read_next_ += count;
    position_ += static_cast<int64_t>(count);
  }
  void WriteBlock(const uint8_t* bytes, size_t count, Where where = Where::current());

  void Flush(Where where = Where::current());
  // Never blocks, changes nothing. The bytes written that the buffer still holds: not yet
  // given to the host.
  int64_t PendingWrites() const { return static_cast<int64_t>(write_length_); }
  // A write of this file failed: bytes written to it since were lost.
  bool WriteFailed() const { return write_failed_; }
  void Close(Where where = Where::current());

 private:
  uint8_t ReadRecordSlow(Where where);
  void Refill(Where where);
  void AllocateBuffer();

  HostFile file_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t read_next_ = 0;
  size_t read_end_ = 0;
  size_t write_length_ = 0;
  int64_t position_ = 0;
  int64_t length_ = 0;
  int64_t block_start_ = 0;  // the file position of the buffer's first byte
  bool write_failed_ = false;
};

}  // namespace pc
