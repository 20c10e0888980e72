#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/replace_calls.hpp"
#include "host/replacing_rights.hpp"

namespace pc {
namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Syncs what the name holds to the disk; 0 or the host's reason.
int SyncPath(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return errno;
  int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

int Fd(HostFile& file) {
  return static_cast<int>(file.NativeHandle());
}

}  // namespace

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

int CreateTemporaryBeside(const std::string& path, std::string* temporary, HostFile* file) {
  std::string pattern = FolderOf(path) + ".pc1360kit-XXXXXX";
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  // The rights a file made anew gets (mkstemp gives the owner alone).
  mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) {
    int error = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    return error;
  }
  *temporary = pattern;
  file->AdoptNative(fd, /*regular=*/true);
  return 0;
}

int KeepRightsOf(HostFile& file, const FileStatus& original, const std::string& original_path) {
  const int fd = Fd(file);
  struct stat now {};
  if (::fstat(fd, &now) != 0) return errno;
  if ((now.st_uid != original.owner || now.st_gid != original.group) &&
      ::fchown(fd, original.owner, original.group) != 0)
    return EPERM;
  // After the owner: a change of owner clears the set-user and set-group bits.
  if (::fchmod(fd, static_cast<mode_t>(original.permission_bits)) != 0) return errno;
  // After the mode, which rewrites an ACL's mask.
  if (CopyExtendedRights(original_path, fd) != 0) return EPERM;
  return 0;
}

int SyncAndReplace(const std::string& temporary, const std::string& target) {
  if (int error = SyncPath(temporary, 0)) return error;
  if (::rename(temporary.c_str(), target.c_str()) != 0) return errno;
  std::string folder = FolderOf(target);
  SyncPath(folder.empty() ? "." : folder, O_DIRECTORY);  // the rename is done either way
  return 0;
}

MoveResult MoveWithoutReplacing(const std::string& from, const std::string& to) {
  // A new name of the file, never one that is taken; then the old name goes.
  if (::link(from.c_str(), to.c_str()) != 0)
    return errno == EEXIST ? MoveResult::kNameTaken : MoveResult::kFailed;
  ::unlink(from.c_str());
  return MoveResult::kDone;
}

void RemoveQuietly(const std::string& name) {
  ::unlink(name.c_str());
}

int ChangedFileError() {
  return EACCES;
}

int CheckCanCreate(const std::string& target) {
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
