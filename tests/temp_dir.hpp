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

void WriteFile(const std::string& name, std::string_view bytes);
std::string ReadFile(const std::string& name);
bool Exists(const std::string& name);
// How many entries a folder holds (a temporary file left behind is one too many).
size_t EntriesIn(const std::filesystem::path& folder);

}  // namespace pc::testing
