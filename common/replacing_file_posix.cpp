#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/replacing_file.hpp"
#include "common/replacing_rights.hpp"
#include "common/run_error.hpp"

namespace pc {
namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// What the name leads to: the real file, or where a chain of symbolic links that leads to
// nothing yet points (a shell's ">" creates the file there); the name itself otherwise.
std::string RealPathOf(const std::string& name) {
  if (char* real = ::realpath(name.c_str(), nullptr)) {
    std::string path = real;
    ::free(real);
    return path;
  }
  std::string path = name;
  for (int hop = 0; hop < 40; ++hop) {
    char target[PATH_MAX];
    ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) break;
    std::string next(target, static_cast<size_t>(length));
    path = next.starts_with('/') ? next : FolderOf(path) + next;
  }
  return path;
}

// Syncs what the name holds to the disk; 0 or the host's reason.
int SyncPath(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return errno;
  int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

}  // namespace

ReplacingFile::~ReplacingFile() {
  Abandon();
}

HostFile ReplacingFile::Begin(const std::string& target, SourceSite where) {
  Abandon();
  target_ = target;
  real_path_ = RealPathOf(target);
  // A short name, so that it is valid however long the target's own name is.
  std::string pattern = FolderOf(real_path_) + ".pc1360kit-XXXXXX";
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) ThrowIoError(errno, where);
  temporary_ = pattern;
  HostFile file;
  file.handle_ = fd;
  file.regular_ = true;
  // The rights a file made anew gets (mkstemp gives the owner alone); a file that replaces
  // another takes that one's with KeepRights.
  mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) {
    int error = errno;
    Abandon();
    ThrowIoError(error, where);
  }
  return file;
}

void ReplacingFile::KeepRights(HostFile& file, const FileStatus& original, SourceSite where) {
  const int fd = static_cast<int>(file.handle_);
  struct stat now {};
  int error = ::fstat(fd, &now) == 0 ? 0 : errno;
  if (!error && (now.st_uid != original.owner || now.st_gid != original.group) &&
      ::fchown(fd, original.owner, original.group) != 0)
    error = EPERM;
  // After the owner: a change of owner clears the set-user and set-group bits.
  if (!error && ::fchmod(fd, static_cast<mode_t>(original.permission_bits)) != 0) error = errno;
  // After the mode, which rewrites an ACL's mask.
  if (!error && CopyExtendedRights(real_path_, fd) != 0) error = EPERM;
  if (error) {
    Abandon();
    ThrowIoError(error, where);
  }
}

int ReplacingFile::RenameOverTarget() {
  if (int error = SyncPath(temporary_, 0)) return error;
  if (::rename(temporary_.c_str(), real_path_.c_str()) != 0) return errno;
  std::string folder = FolderOf(real_path_);
  SyncPath(folder.empty() ? "." : folder, O_DIRECTORY);  // the rename is done either way
  return 0;
}

ReplacingFile::Move ReplacingFile::MoveTo(const std::string& name) {
  // A new name of the file, never one that is taken; then the temporary name goes.
  if (::link(temporary_.c_str(), name.c_str()) != 0)
    return errno == EEXIST ? Move::kNameTaken : Move::kFailed;
  ::unlink(temporary_.c_str());
  return Move::kDone;
}

int ReplacingFile::ChangedTargetError() {
  return EACCES;
}

void ReplacingFile::Abandon() {
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  temporary_.clear();
}

int ReplacingFile::CheckCanCreate(const std::string& target) {
  std::string path = RealPathOf(target);
  // The folder takes the temporary file...
  std::string pattern = FolderOf(path) + ".pc1360kit-XXXXXX";
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink(pattern.c_str());
  // ...and the host takes the name (one that exists is a valid one).
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return 0;
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink(path.c_str());
  return 0;
}

}  // namespace pc
