#pragma once
// An open file of the host, with every failure turned into the run-time error stop. Names are
// used whole; nothing is cut.
#include <cstddef>
#include <cstdint>
#include <string>
#include "common/source_site.hpp"

namespace pc {

enum class FileAccess {
  kReadWrite,  // an existing file, read and write access (a read-only file fails)
  kReadOnly,   // an existing file, read access
  kCreate,     // a new or emptied file, read and write access
};

class HostFile {
 public:
  HostFile() = default;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  HostFile(HostFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  HostFile& operator=(HostFile&& other) noexcept;
  ~HostFile();  // closes quietly; a checked Close comes first on normal paths

  // Opens or returns the host's errno value without stopping the run. without_waiting: a
  // device that would wait for its line (a serial port without carrier) opens at once.
  int TryOpen(const std::string& name, FileAccess access, bool without_waiting = false);
  void Open(const std::string& name, FileAccess access, SourceSite where);

  bool IsOpen() const { return handle_ >= 0; }
  // Reads up to count bytes; fewer only at the end of the file.
  size_t Read(uint8_t* bytes, size_t count, SourceSite where);
  size_t ReadAt(int64_t offset, uint8_t* bytes, size_t count, SourceSite where);
  void WriteAll(const uint8_t* bytes, size_t count, SourceSite where);
  int64_t Length(SourceSite where) const;
  void Truncate(int64_t length, SourceSite where);
  void SeekToEnd(SourceSite where);
  void Close(SourceSite where);

  // Device and inode: the file's identity on the host.
  struct Identity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const Identity&) const = default;
  };
  Identity GetIdentity(SourceSite where) const;
  uint32_t PermissionBits(SourceSite where) const;

 private:
  int handle_ = -1;
};

// The identity of the file a name leads to, or false when it cannot be looked at.
bool IdentityOf(const std::string& name, HostFile::Identity* identity);

}  // namespace pc
