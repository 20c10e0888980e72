/*
 * Implements the host file operations on POSIX descriptors. TryOpen opens a name, refuses
 * directories, pipes and sockets, and only then puts the descriptor, its kind and its status into
 * the object that the other methods work on. It hands failures back as errno values, while the
 * reading, writing and positioning methods pass theirs to ThrowIoError, which looks them up in
 * this host's table. Calls that a signal interrupts are tried again after a check for a requested
 * stop. The free functions at the end judge names and error values without an open file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/run_error.hpp"
#include "base/stop_signals.hpp"
#include "host/host_errors.hpp"
#include "host/host_file.hpp"

namespace pc {

// RunErrorCodeFor takes the first entry that matches and gives 162 for an errno not listed, such
// as EIO.
std::span<const HostErrorMapping> HostErrorTable() {
  static constexpr HostErrorMapping kTable[] = {
      {ENOENT, 2},   {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3},    {EMFILE, 4},  {ENFILE, 4},
      {EACCES, 5},   {EPERM, 5},   {EISDIR, 5},       {EBUSY, 5},    {ETXTBSY, 5}, {ENOSPC, 101},
      {EDQUOT, 101}, {EROFS, 150}, {ENXIO, 152},      {ENODEV, 152},
  };
  return kTable;
}

namespace {

// Times become whole nanoseconds, so 2 s and 5 ns give 2000000005. A mode counts as read-only when
// it has no write bit at all: 0444 & 0222 is 0, but 0644 & 0222 leaves 0200.
FileStatus StatusFrom(const struct stat& info) {
  return {.device = static_cast<uint64_t>(info.st_dev),
          .inode = static_cast<uint64_t>(info.st_ino),
          .size = static_cast<int64_t>(info.st_size),
          .modified_ns = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                         static_cast<int64_t>(info.st_mtim.tv_nsec),
          .changed_ns = static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 +
                        static_cast<int64_t>(info.st_ctim.tv_nsec),
          .owner = static_cast<uint32_t>(info.st_uid),
          .group = static_cast<uint32_t>(info.st_gid),
          .permission_bits = static_cast<uint32_t>(info.st_mode & 07777),
          .links = static_cast<uint64_t>(info.st_nlink),
          .read_only = (info.st_mode & 0222) == 0,
          .regular = S_ISREG(info.st_mode)};
}

int Fd(intptr_t handle) {
  return static_cast<int>(handle);
}

// Why a file of this type is not opened: a directory, or something that is no file at all.
int RefusalFor(mode_t mode) {
  if (S_ISDIR(mode)) return EISDIR;
  if (S_ISFIFO(mode) || S_ISSOCK(mode)) return EACCES;
  return 0;
}

}  // namespace

void HostFile::CloseQuietly(intptr_t handle) {
  ::close(Fd(handle));
}

// Every check runs on the new descriptor before the object changes, so a failed open leaves a file
// held before still open and in place.
int HostFile::TryOpen(const std::string& name, FileAccess access) {
  // Non-blocking, so that the open of a pipe or of a device without carrier never waits.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (access) {
    case FileAccess::kReadWrite:
    case FileAccess::kReplace:  // a rename replaces a file whoever holds it open
      flags |= O_RDWR;
      break;
    case FileAccess::kReadOnly:
      flags |= O_RDONLY;
      break;
    case FileAccess::kCreate:
    case FileAccess::kCreateChecked:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
  }
  // The same answer as for a missing file, so IsNotFound holds for an empty name too.
  if (name.empty()) return ENOENT;
  if (access == FileAccess::kCreate) {
    // Looked at before the open: opening a pipe for writing would wake its reader.
    struct stat before {};
    // A stat that fails, as for a name that does not exist yet, is no refusal: the open below
    // creates the file or gives the reason.
    if (::stat(name.c_str(), &before) == 0 && RefusalFor(before.st_mode) != 0)
      return RefusalFor(before.st_mode);
  }
  int fd;
  // An interrupted open is repeated only while no stop is pending; with one pending, EINTR goes
  // back to the caller.
  do {
    fd = ::open(name.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR && PendingStopSignal() == 0);
  if (fd < 0) return errno;
  struct stat info {};
  // The open descriptor is looked at even after the check by name, because the name may lead
  // elsewhere by now and the other access kinds had no such check.
  int refusal = ::fstat(fd, &info) == 0 ? RefusalFor(info.st_mode) : errno;
  // Reads and writes of a device wait as files do (a plain file never waits anyway).
  if (refusal == 0 && !S_ISREG(info.st_mode) &&
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    refusal = errno;
  if (refusal != 0) {
    ::close(fd);
    return refusal;
  }
  if (handle_ >= 0) ::close(Fd(handle_));
  handle_ = fd;
  regular_ = S_ISREG(info.st_mode);
  opened_ = StatusFrom(info);
  return 0;
}

// The loop only repeats interrupted reads. A short count goes back as it is, and 0 means the end.
size_t HostFile::ReadOnce(uint8_t* bytes, size_t count, SourceSite where) {
  for (;;) {
    ssize_t got = ::read(Fd(handle_), bytes, count);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) ThrowIoError(errno, where);
    CheckStop();
  }
}

// pread leaves the file position alone, so sequential reads are not disturbed. With 60 bytes left
// and 100 asked for, the first pass gives 60, the next 0, and the result is 60.
size_t HostFile::ReadAt(int64_t offset, uint8_t* bytes, size_t count, SourceSite where) {
  size_t done = 0;
  while (done < count) {
    ssize_t got =
        ::pread(Fd(handle_), bytes + done, count - done, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) {
        CheckStop();
        continue;
      }
      ThrowIoError(errno, where);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

void HostFile::WriteAll(const uint8_t* bytes, size_t count, SourceSite where) {
  size_t done = 0;
  while (done < count) {
    // A write that a signal cut short returns what it wrote; the rest would block again.
    if (done > 0) CheckStop();
    ssize_t put = ::write(Fd(handle_), bytes + done, count - done);
    if (put < 0) {
      if (errno == EINTR) {
        CheckStop();  // a write that blocks (a device that does not take bytes) ends on a stop
        continue;
      }
      ThrowIoError(errno, where);
    }
    // A write that takes nothing and reports no error would repeat for ever; it ends as a full
    // disk, run-time error 101.
    if (put == 0) ThrowIoError(ENOSPC, where);
    done += static_cast<size_t>(put);
  }
}

int64_t HostFile::Length(SourceSite where) const {
  struct stat info {};
  if (::fstat(Fd(handle_), &info) != 0) ThrowIoError(errno, where);
  // A device has no length of its own and counts as empty.
  return S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : 0;
}

void HostFile::Truncate(int64_t length, SourceSite where) {
  if (::ftruncate(Fd(handle_), static_cast<off_t>(length)) != 0) ThrowIoError(errno, where);
}

void HostFile::SeekTo(int64_t offset, SourceSite where) {
  // ESPIPE means that the device has no position to set, which is accepted silently.
  if (::lseek(Fd(handle_), static_cast<off_t>(offset), SEEK_SET) < 0 && errno != ESPIPE)
    ThrowIoError(errno, where);
}

void HostFile::AppendFromNowOn(SourceSite where) {
  // The present flags are read first because F_SETFL replaces the whole set. With O_APPEND the
  // system itself moves to the end at each write.
  int flags = ::fcntl(Fd(handle_), F_GETFL);
  if (flags < 0 || ::fcntl(Fd(handle_), F_SETFL, flags | O_APPEND) != 0) ThrowIoError(errno, where);
}

void HostFile::Close(SourceSite where) {
  if (handle_ < 0) return;
  int fd = Fd(handle_);
  // Cleared before the close, so that a close that throws leaves the object closed and the number,
  // which the system may give out again, is not closed twice.
  handle_ = -1;
  if (::close(fd) != 0 && errno != EINTR) ThrowIoError(errno, where);
}

FileStatus HostFile::Status(SourceSite where) const {
  struct stat info {};
  if (::fstat(Fd(handle_), &info) != 0) ThrowIoError(errno, where);
  return StatusFrom(info);
}

size_t LastNamePartStart(std::string_view path) {
  // "a/bc" gives 2; "a/" also gives 2, the length of the path, so its last part is empty.
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string NameAsOpened(const std::string& name) {
  return name;
}

bool IsNotFound(int host_error) {
  return host_error == ENOENT;
}

// Both values become run-time error 5, as EACCES does, so this must be asked with the host's own
// error, before it is translated.
bool IsInUse(int host_error) {
  return host_error == EBUSY || host_error == ETXTBSY;
}

bool IsPermissionDenied(int host_error) {
  return host_error == EACCES || host_error == EPERM;
}

// On false, *status keeps what it held.
bool StatusOf(const std::string& name, FileStatus* status) {
  struct stat info {};
  if (name.empty() || ::stat(name.c_str(), &info) != 0) return false;
  *status = StatusFrom(info);
  return true;
}

bool NameExists(const std::string& name) {
  struct stat info {};
  // lstat looks at a link itself, so one whose target is gone still counts.
  return !name.empty() && ::lstat(name.c_str(), &info) == 0;
}

}  // namespace pc
