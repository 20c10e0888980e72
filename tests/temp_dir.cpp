/*
 * Gives a test a folder of its own as the current directory, so that plain relative names reach
 * its files. The destructor returns to the earlier directory, then deletes the folder. The current
 * directory belongs to the whole process, so nested TempDir objects must end in reverse order.
 */
#include "tests/temp_dir.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pc::testing {

TempDir::TempDir() {
  previous_ = std::filesystem::current_path();
  // A new folder of a name nobody else has taken.
  static unsigned counter = 0;
  auto seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; path_.empty(); ++attempt) {
    if (attempt == 100) throw std::runtime_error("no temporary folder can be made");
    // Objects made in the same clock tick still get different names: the odd factor maps different
    // counts to different 32-bit values.
    std::filesystem::path candidate =
        std::filesystem::temp_directory_path() /
        ("pc1360kit-" + std::to_string(seed ^ (++counter * 2654435761u)));
    // False means that the name is taken: path_ stays empty and the loop tries the next count.
    // Other failures throw.
    if (std::filesystem::create_directory(candidate)) path_ = candidate;
  }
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

size_t EntriesIn(const std::filesystem::path& folder) {
  size_t entries = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  return entries;
}

bool Exists(const std::string& name) {
  std::error_code ignored;
  // Looks at a link itself, not its target, so a dangling link counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
}

}  // namespace pc::testing
