#pragma once
// A fresh directory for one test, made the current directory while the object lives.
#include <filesystem>
#include <string>
#include <string_view>

namespace pc::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// A small file system mounted on a test's directory, in a mount namespace of the test process
// alone, so that a disk can really be full. Where the host does not allow it (no root, no
// namespaces) Mounted() is false and the test is skipped.
class SmallFileSystem {
 public:
  SmallFileSystem(const TempDir& dir, size_t bytes);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool Mounted() const { return mounted_; }
  // Writes a file that takes every free byte.
  void Fill(const std::string& name);

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

void WriteFile(const std::string& name, std::string_view bytes);
std::string ReadFile(const std::string& name);
bool Exists(const std::string& name);

// Root may open a read-only file for writing; the read-only cases only mean something for
// another user.
bool RunningAsRoot();

}  // namespace pc::testing
