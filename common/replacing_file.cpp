#include "common/replacing_file.hpp"

#include "base/run_error.hpp"
#include "common/messages.hpp"
#include "host/host_errors.hpp"
#include "host/replace_calls.hpp"

namespace pc {

ReplacingFile::~ReplacingFile() {
  Abandon();
}

HostFile ReplacingFile::Begin(const std::string& target, SourceSite where) {
  Abandon();
  target_ = target;
  real_path_ = RealPathOf(target);
  HostFile file;
  if (int error = CreateTemporaryBeside(real_path_, &temporary_, &file)) {
    temporary_.clear();
    ThrowIoError(error, where);
  }
  return file;
}

void ReplacingFile::KeepRights(HostFile& file, const FileStatus& original, SourceSite where) {
  if (int error = KeepRightsOf(file, original, real_path_)) {
    Abandon();
    ThrowIoError(error, where);
  }
}

int ReplacingFile::TryCommit(const FileStatus* expected) {
  FileStatus now;
  if (expected && !(StatusOf(target_, &now) && now.Unchanged(*expected))) return ChangedFileError();
  if (int error = SyncAndReplace(temporary_, real_path_)) return error;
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
    MoveResult moved = MoveWithoutReplacing(temporary_, name);
    if (moved == MoveResult::kDone) {
      temporary_.clear();
      return name;
    }
    if (moved == MoveResult::kFailed) break;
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

void ReplacingFile::Abandon() {
  if (temporary_.empty()) return;
  RemoveQuietly(temporary_);
  temporary_.clear();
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
