#include "common/replacing_file.hpp"

#include "common/messages.hpp"
#include "common/run_error.hpp"

namespace pc {

int ReplacingFile::TryCommit(const FileStatus* expected) {
  FileStatus now;
  if (expected && !(StatusOf(target_, &now) && now.Unchanged(*expected)))
    return ChangedTargetError();
  if (int error = RenameOverTarget()) return error;
  temporary_.clear();
  if (expected) {
    std::string note = OtherNamesNote(target_, expected->links);
    if (!note.empty()) SayOnStandardError(note);
  }
  return 0;
}

std::string ReplacingFile::KeepAside(std::string_view suffix) {
  if (temporary_.empty()) return {};
  std::string base = real_path_ + std::string(suffix);
  for (int number = 0; number < 1000; ++number) {
    std::string name = number == 0 ? base : base + "." + std::to_string(number);
    Move moved = MoveTo(name);
    if (moved == Move::kDone) {
      temporary_.clear();
      return name;
    }
    if (moved == Move::kFailed) break;
  }
  Abandon();
  return {};
}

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
