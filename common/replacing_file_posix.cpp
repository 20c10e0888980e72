#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/replacing_file.hpp"
#include "common/run_error.hpp"

namespace pc {

ReplacingFile::~ReplacingFile() {
  Abandon();
}

HostFile ReplacingFile::Begin(const std::string& target, SourceSite where) {
  Abandon();
  target_ = target;
  real_path_ = target;
  if (char* real = ::realpath(target.c_str(), nullptr)) {
    real_path_ = real;
    ::free(real);
  }
  // A short name, so that it is valid however long the target's own name is.
  size_t slash = real_path_.rfind('/');
  std::string pattern =
      (slash == std::string::npos ? std::string() : real_path_.substr(0, slash + 1)) +
      ".pc1360kit-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) ThrowIoError(errno, where);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  // The rights a file made anew gets (mkstemp gives the owner alone); a file that replaces
  // another takes that one's with KeepOwnerAndMode.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  temporary_ = pattern;
  HostFile file;
  file.handle_ = fd;
  file.regular_ = true;
  return file;
}

void ReplacingFile::KeepOwnerAndMode(HostFile& file, const FileStatus& original, SourceSite where) {
  struct stat now {};
  if (::fstat(static_cast<int>(file.handle_), &now) != 0) ThrowIoError(errno, where);
  if ((now.st_uid != original.owner || now.st_gid != original.group) &&
      ::fchown(static_cast<int>(file.handle_), original.owner, original.group) != 0) {
    Abandon();
    ThrowIoError(EPERM, where);
  }
  // After the owner: a change of owner clears the set-user and set-group bits.
  if (::fchmod(static_cast<int>(file.handle_), static_cast<mode_t>(original.permission_bits)) !=
      0) {
    int error = errno;
    Abandon();
    ThrowIoError(error, where);
  }
}

void ReplacingFile::Commit(const FileStatus* expected, SourceSite where) {
  FileStatus now;
  if (expected && !(StatusOf(target_, &now) && now.Unchanged(*expected))) {
    Abandon();
    ThrowIoError(EACCES, where);
  }
  if (::rename(temporary_.c_str(), real_path_.c_str()) != 0) {
    int error = errno;
    Abandon();
    ThrowIoError(error, where);
  }
  temporary_.clear();
}

void ReplacingFile::Abandon() {
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace pc
