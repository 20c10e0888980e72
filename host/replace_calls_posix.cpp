#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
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

void SyncFolderOf(const std::string& path) {
  std::string folder = FolderOf(path);
  SyncPath(folder.empty() ? "." : folder, O_DIRECTORY);  // what it holds is done either way
}

int Fd(HostFile& file) {
  return static_cast<int>(file.NativeHandle());
}

// How many symbolic links in a row the host follows before it says ELOOP.
long LinkLimit() {
  long limit = ::sysconf(_SC_SYMLOOP_MAX);
  return limit > 0 ? limit : 40;  // Linux's own, which sysconf does not tell
}

// Whether a failed rename or link means that the file system has no such call, rather than
// that this one failed.
bool NotOffered(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
         error == EPERM;
}

}  // namespace

int RealPathOf(const std::string& name, std::string* path) {
  if (char* real = ::realpath(name.c_str(), nullptr)) {
    *path = real;
    ::free(real);
    return 0;
  }
  if (errno != ENOENT) return errno;  // a loop of links, a folder that may not be searched...
  // Nothing there yet: where the chain of links leads, if it is one.
  std::string at = name;
  for (long hop = 0;; ++hop) {
    char target[PATH_MAX];
    ssize_t length = ::readlink(at.c_str(), target, sizeof target - 1);
    if (length < 0) break;
    if (hop >= LinkLimit()) return ELOOP;
    std::string next(target, static_cast<size_t>(length));
    at = next.starts_with('/') ? next : FolderOf(at) + next;
  }
  *path = at;
  return 0;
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
  // Before the mode: an ACL the file got from its folder's default would outlive it, and give
  // rights the original never gave.
  if (DropInheritedRights(original_path, fd) != 0) return EPERM;
  // After the owner: a change of owner clears the set-user and set-group bits.
  if (::fchmod(fd, static_cast<mode_t>(original.permission_bits)) != 0) return errno;
  // After the mode, which rewrites an ACL's mask.
  if (CopyExtendedRights(original_path, fd) != 0) return EPERM;
  return 0;
}

int SyncAndReplace(const std::string& temporary, const std::string& target) {
  if (int error = SyncPath(temporary, 0)) return error;
  if (::rename(temporary.c_str(), target.c_str()) != 0) return errno;
  SyncFolderOf(target);
  return 0;
}

int SyncAndPlaceNew(const std::string& temporary, const std::string& target) {
  if (int error = SyncPath(temporary, 0)) return error;
  if (int error = MoveWithoutReplacing(temporary, target)) return error;
  SyncFolderOf(target);
  return 0;
}

int MoveWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  // One call, where the host and the file system have it.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (!NotOffered(errno)) return errno;
#endif
  // A new name of the file, never one that is taken; then the old name goes.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (!NotOffered(errno)) return errno;
  // Neither (FAT, exFAT, many network file systems): the name is taken first with a file of
  // our own, which the rename then replaces.
  int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  int error = errno;
  ::unlink(to.c_str());
  return error;
}

bool IsNameTaken(int host_error) {
  return host_error == EEXIST;
}

std::string ShownPathOf(const std::string& path) {
  return path;
}

void RemoveQuietly(const std::string& name) {
  ::unlink(name.c_str());
}

int ChangedFileError() {
  return EACCES;
}

int CheckCanCreate(const std::string& target) {
  std::string path;
  if (int error = RealPathOf(target, &path)) return error;
  // The folder takes a new file: one of the temporary file's own names...
  std::string folder = FolderOf(path);
  std::string pattern = folder + ".pc1360kit-XXXXXX";
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink(pattern.c_str());
  // ...and the name is within the host's limits.
  long name_limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (name_limit > 0 && path.size() - folder.size() > static_cast<size_t>(name_limit))
    return ENAMETOOLONG;
  if (path.size() >= PATH_MAX) return ENAMETOOLONG;
  return 0;
}

}  // namespace pc
