#pragma once
// Fixtures that only a POSIX host has: a really full disk, and the question of root.
#include <filesystem>
#include <string>

#include "tests/temp_dir.hpp"

namespace pc::testing {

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

// Root may open a read-only file for writing; the read-only cases only mean something for
// another user.
bool RunningAsRoot();

}  // namespace pc::testing
