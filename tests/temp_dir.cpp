#include "tests/temp_dir.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pc::testing {

TempDir::TempDir() {
  previous_ = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "pc1360kit-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  // Give back write rights first, so that read-only fixtures can be removed.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    if (!entry.is_symlink())
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

SmallFileSystem::SmallFileSystem(const TempDir& dir, size_t bytes) : path_(dir.Path()) {
  if (::unshare(CLONE_NEWNS) != 0) return;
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
  while (fd >= 0 && ::write(fd, block, 1) > 0) {
  }
  ::close(fd);
}

void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& name) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
}

bool RunningAsRoot() {
  return ::geteuid() == 0;
}

}  // namespace pc::testing
