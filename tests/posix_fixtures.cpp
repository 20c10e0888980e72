/*
 * Mounts a size-limited tmpfs over the test's directory and moves the process into it. Fill then
 * uses up the space. The destructor steps out, detaches the mount and returns to the directory
 * that lay underneath.
 */
#include "tests/posix_fixtures.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace pc::testing {

SmallFileSystem::SmallFileSystem(const TempDir& dir, size_t bytes) : path_(dir.Path()) {
  if (::unshare(CLONE_NEWNS) != 0) return;
  // A new namespace can still pass mounts on to the old one, so propagation is cut first.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
  std::string options = "size=" + std::to_string(bytes);
  if (::mount("pc1360kit", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) return;
  mounted_ = true;
  std::filesystem::current_path(path_);  // into the new file system
}

SmallFileSystem::~SmallFileSystem() {
  if (!mounted_) return;
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  ::umount2(path_.c_str(), MNT_DETACH);
  std::filesystem::current_path(path_, ignored);
}

void SmallFileSystem::Fill(const std::string& name) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char block[4096] = {};
  while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
  }
  // Single bytes use up what is too small for a whole block.
  while (fd >= 0 && ::write(fd, block, 1) > 0) {
  }
  ::close(fd);
}

bool RunningAsRoot() {
  return ::geteuid() == 0;
}

}  // namespace pc::testing
