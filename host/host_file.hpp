#pragma once
// An open file of the host, with every failure turned into the run-time error stop. Names are
// used whole; nothing is cut. Opens never wait (a pipe without a writer, a serial device
// without carrier), and a pipe or socket is never opened as a file: the programs need files
// with a length, and an output that nobody reads would block for ever.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/source_site.hpp"

namespace pc {

enum class FileAccess {
  kReadWrite,  // an existing file, read and write access (a read-only file fails)
  // kReadWrite for a file that is to be replaced by a new one: on Windows with delete access
  // too, which a file that another program holds without delete sharing refuses.
  kReplace,
  kReadOnly,  // an existing file, read access
  kCreate,    // a new or emptied file, read and write access
  // kCreate for a name the caller has just looked at and found nothing or a plain file at:
  // it is not looked at again before the open.
  kCreateChecked,
};

// What the host knows of a file: its identity (device and inode), and what tells whether it
// changed since it was looked at.
struct FileStatus {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;  // modification time
  int64_t changed_ns = 0;   // when the file's status last changed (rights, owner, names)
  uint32_t owner = 0;
  uint32_t group = 0;
  uint32_t permission_bits = 0;
  uint64_t links = 1;      // names the file has (hard links)
  bool read_only = false;  // no write right for anyone (no write bit; the read-only attribute)
  bool regular = false;    // a plain file, not a device, directory, pipe or socket

  bool SameFile(const FileStatus& other) const {
    return device == other.device && inode == other.inode;
  }
  // The same file, nothing written to it since, and its rights as they were (a chmod changes
  // neither size nor modification time).
  bool Unchanged(const FileStatus& other) const {
    return SameFile(other) && size == other.size && modified_ns == other.modified_ns &&
           changed_ns == other.changed_ns && permission_bits == other.permission_bits &&
           owner == other.owner && group == other.group;
  }
};

class HostFile {
 public:
  HostFile() = default;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  HostFile(HostFile&& other) noexcept
      : handle_(other.handle_),
        regular_(other.regular_),
        append_(other.append_),
        opened_(other.opened_) {
    other.handle_ = -1;
  }
  HostFile& operator=(HostFile&& other) noexcept;
  ~HostFile();  // closes quietly; a checked Close comes first on normal paths

  // Opens or returns the host's errno value without stopping the run. A directory gives
  // EISDIR, a pipe or socket EACCES.
  int TryOpen(const std::string& name, FileAccess access);
  void Open(const std::string& name, FileAccess access, SourceSite where);

  bool IsOpen() const { return handle_ >= 0; }
  // A plain file (not a character device such as /dev/null).
  bool IsRegular() const { return regular_; }
  // Reads up to count bytes; fewer only at the end of the file.
  size_t Read(uint8_t* bytes, size_t count, SourceSite where);
  // Blocks while it reads. The file's bytes from where the reading stands (its start, after
  // the open) up to the length it had when it was opened, into *bytes; false when it had
  // fewer by then (it was cut meanwhile). A read that fails throws as Read does.
  bool ReadWhole(std::string* bytes, SourceSite where);
  // One read of up to count bytes: of a plain file, fewer means its end.
  size_t ReadOnce(uint8_t* bytes, size_t count, SourceSite where);
  size_t ReadAt(int64_t offset, uint8_t* bytes, size_t count, SourceSite where);
  void WriteAll(const uint8_t* bytes, size_t count, SourceSite where);
  int64_t Length(SourceSite where) const;
  void Truncate(int64_t length, SourceSite where);
  void SeekTo(int64_t offset, SourceSite where);
  // From now on every write goes to the file's end as it is then, also when another process
  // has written there meanwhile.
  void AppendFromNowOn(SourceSite where);
  void Close(SourceSite where);

  FileStatus Status(SourceSite where) const;
  // The host's own handle (a file descriptor or a Windows HANDLE), for the host's calls that
  // work on an open file; the file keeps it.
  intptr_t NativeHandle() const { return handle_; }
  // Takes over a handle the host's calls opened (closing one held before).
  void AdoptNative(intptr_t handle, bool regular);
  // The status as the open found it (its size then), without asking the host again.
  const FileStatus& StatusAtOpen() const { return opened_; }

 private:
  // Never blocks. Closes a handle of the host's, whatever that says (the quiet close of the
  // destructor and of a handle given up).
  static void CloseQuietly(intptr_t handle);

  intptr_t handle_ = -1;  // the host's own: a file descriptor, or a Windows HANDLE
  bool regular_ = false;
  bool append_ = false;  // every write at the end (where the host has no such open mode)
  FileStatus opened_;
};

// Where the last part of a path begins: after the host's last separator ("/" on POSIX; "\\",
// "/" or a drive's ":" on Windows), 0 when there is none.
size_t LastNamePartStart(std::string_view path);

// The name as the host opens it: on Windows without the trailing dots and blanks of its last
// part, which Windows drops; as it is elsewhere.
std::string NameAsOpened(const std::string& name);

// Whether a host error from TryOpen means that nothing of that name exists.
bool IsNotFound(int host_error);
// Whether a host error from TryOpen means that another program holds the file and shares it
// too little (a sharing or lock violation on Windows, a busy file on POSIX).
bool IsInUse(int host_error);
// Whether a host error from TryOpen means that the rights refuse the access.
bool IsPermissionDenied(int host_error);

// What the name leads to now (symbolic links followed), or false when it cannot be looked at.
bool StatusOf(const std::string& name, FileStatus* status);

// Never blocks for long, changes nothing. Whether anything at all stands at the name itself:
// a file, a folder, a device, or a symbolic link, also one that leads to nothing (which
// StatusOf does not see). False for a name that cannot be looked at.
bool NameExists(const std::string& name);

}  // namespace pc
