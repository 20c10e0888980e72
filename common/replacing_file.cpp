#include "common/replacing_file.hpp"

#include "common/run_error.hpp"

namespace pc {

void ReplacingFile::Commit(const FileStatus* expected, SourceSite where) {
  if (int error = TryCommit(expected)) {
    Abandon();
    ThrowIoError(error, where);
  }
}

std::string OtherNamesNote(const std::string& name, uint64_t links) {
  if (links <= 1) return {};
  uint64_t others = links - 1;
  return name + " has " + std::to_string(others) +
         (others == 1 ? " more name (hard link) that keeps"
                      : " more names (hard links) that keep") +
         " the old content";
}

}  // namespace pc
