/*
 * Wraps one POSIX descriptor, with handle_ at -1 while nothing is open. TryOpen and IdentityOf
 * report failure through their result; the other operations throw it with the caller's source
 * site. Read, WriteAll and SeekToEnd share the descriptor's file position, which ReadAt neither
 * uses nor moves.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/host_file.hpp"
#include "common/run_error.hpp"
#include "common/stop_signals.hpp"

namespace pc {

// The file held before is closed without a check, so its close errors are lost unless Close was
// called first.
HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(handle_);
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

HostFile::~HostFile() {
  if (handle_ >= 0) ::close(handle_);
}

int HostFile::TryOpen(const std::string& name, FileAccess access, bool without_waiting) {
  int flags = O_CLOEXEC | O_NOCTTY | (without_waiting ? O_NONBLOCK : 0);
  switch (access) {
    case FileAccess::kReadWrite:
      flags |= O_RDWR;
      break;
    case FileAccess::kReadOnly:
      flags |= O_RDONLY;
      break;
    case FileAccess::kCreate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
  }
  if (name.empty()) return ENOENT;
  int fd;
  do {
    // The umask takes bits away from 0666: with umask 022 a new file gets 0644.
    fd = ::open(name.c_str(), flags, 0666);
    // An open that waits (a pipe without a writer, a device) ends when Ctrl-C comes.
  } while (fd < 0 && errno == EINTR && PendingStopSignal() == 0);
  if (fd < 0) return errno;
  struct stat info {};
  // Opening a directory for writing fails in open itself, but read-only succeeds, so that case is
  // given the same error here.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {  // a directory opened read-only
    ::close(fd);
    return EISDIR;
  }
  // The old file is let go only now, so a failed TryOpen leaves the object as it was.
  if (handle_ >= 0) ::close(handle_);
  handle_ = fd;
  return 0;
}

void HostFile::Open(const std::string& name, FileAccess access, SourceSite where) {
  CheckStop();
  int error = TryOpen(name, access);
  // Comes before the error is looked at: an open cut short by a stop signal returns EINTR, which
  // would otherwise be reported as an I/O error.
  CheckStop();
  if (error != 0) ThrowIoError(error, where);
}

size_t HostFile::Read(uint8_t* bytes, size_t count, SourceSite where) {
  size_t done = 0;
  while (done < count) {
    // A pipe or terminal may give less than asked: of 512 bytes, 200 may come first, and the next
    // turn asks for 312.
    ssize_t got = ::read(handle_, bytes + done, count - done);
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

size_t HostFile::ReadAt(int64_t offset, uint8_t* bytes, size_t count, SourceSite where) {
  size_t done = 0;
  while (done < count) {
    // After 100 of 512 bytes from offset 1000, the next turn asks for 412 at 1100.
    ssize_t got = ::pread(handle_, bytes + done, count - done, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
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
    ssize_t put = ::write(handle_, bytes + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      ThrowIoError(errno, where);
    }
    // Without this, a write that takes nothing would repeat for ever.
    if (put == 0) ThrowIoError(ENOSPC, where);
    done += static_cast<size_t>(put);
  }
}

int64_t HostFile::Length(SourceSite where) const {
  struct stat info {};
  if (::fstat(handle_, &info) != 0) ThrowIoError(errno, where);
  // Devices and pipes have no length of their own, so 0 need not mean an empty file.
  return S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : 0;
}

void HostFile::Truncate(int64_t length, SourceSite where) {
  if (::ftruncate(handle_, static_cast<off_t>(length)) != 0) ThrowIoError(errno, where);
}

void HostFile::SeekToEnd(SourceSite where) {
  if (::lseek(handle_, 0, SEEK_END) < 0 && errno != ESPIPE) ThrowIoError(errno, where);
}

void HostFile::Close(SourceSite where) {
  if (handle_ < 0) return;
  int fd = handle_;
  // Given up before the close, so that even when this throws the destructor can't close a number
  // that may by then belong to another file.
  handle_ = -1;
  if (::close(fd) != 0 && errno != EINTR) ThrowIoError(errno, where);
}

HostFile::Identity HostFile::GetIdentity(SourceSite where) const {
  struct stat info {};
  if (::fstat(handle_, &info) != 0) ThrowIoError(errno, where);
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

uint32_t HostFile::PermissionBits(SourceSite where) const {
  struct stat info {};
  if (::fstat(handle_, &info) != 0) ThrowIoError(errno, where);
  return static_cast<uint32_t>(info.st_mode & 07777);
}

// stat follows symbolic links, so a link and its target compare equal. On false, *identity is left
// untouched.
bool IdentityOf(const std::string& name, HostFile::Identity* identity) {
  struct stat info {};
  if (name.empty() || ::stat(name.c_str(), &info) != 0) return false;
  *identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return true;
}

}  // namespace pc
