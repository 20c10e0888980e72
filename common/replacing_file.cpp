/*
 * Builds new content under a temporary name beside the real target and gives it the target's name
 * only at the commit. A replacement starts with Begin, takes over rights if wanted, is written and
 * closed, then ends in TryCommit, KeepAside or Abandon. The temporary name is the shared state:
 * while it is set there is a file still to place or remove, and emptying it hands that file over
 * or forgets it.
 */
#include "common/replacing_file.hpp"

#include "base/run_error.hpp"
#include "common/messages.hpp"
#include "common/shown_text.hpp"
#include "host/host_errors.hpp"
#include "host/replace_calls.hpp"

namespace pc {

ReplacingFile::~ReplacingFile() {
  Abandon();
}

HostFile ReplacingFile::Begin(const std::string& target, SourceSite where) {
  Abandon();
  // Abandon leaves a file kept by KeepOnFailure and its name alone; dropping the name here leaves
  // that file on disk, and resetting the flag makes the new one removable again.
  temporary_.clear();
  keep_on_failure_ = false;
  target_ = target;
  if (int error = RealPathOf(target, &real_path_)) ThrowIoError(error, where);
  HostFile file;
  if (int error = CreateTemporaryBeside(real_path_, &temporary_, &file)) {
    temporary_.clear();
    ThrowIoError(error, where);
  }
  return file;
}

void ReplacingFile::KeepRights(HostFile& file, const FileStatus& original, SourceSite where) {
  if (int error = TryKeepRights(file, original)) {
    Abandon();
    ThrowIoError(error, where);
  }
}

int ReplacingFile::TryKeepRights(HostFile& file, const FileStatus& original) {
  return KeepRightsOf(file, original, real_path_);
}

int ReplacingFile::TryCommit(const FileStatus* expected) {
  changed_meanwhile_ = false;
  new_name_ = expected == nullptr;
  if (expected) {
    FileStatus now;
    if (!(StatusOf(target_, &now) && now.Unchanged(*expected))) {
      changed_meanwhile_ = true;
      return ChangedFileError();
    }
    if (int error = SyncAndReplace(temporary_, real_path_)) return error;
    // The link count comes from the earlier look, since the name now leads to the new file.
    note_ = OtherNamesNote(target_, expected->links);
  } else if (int error = SyncAndPlaceNew(temporary_, real_path_)) {
    // A file that took the name meanwhile is somebody's: it stays.
    if (!IsNameTaken(error)) return error;
    changed_meanwhile_ = true;
    return ChangedFileError();
  }
  // Nothing is left under the temporary name, so a later Abandon or the destructor does nothing.
  temporary_.clear();
  return 0;
}

namespace {

// The folder part of a path, "." for none.
std::string FolderPart(const std::string& path) {
  size_t start = LastNamePartStart(path);
  return start == 0 ? std::string(".") : path.substr(0, start);
}

}  // namespace

std::string ReplacingFile::KeepAside(std::string_view suffix) {
  if (temporary_.empty()) return {};
  std::string base = real_path_ + std::string(suffix);
  std::string kept;
  for (int number = 0; number < 1000 && kept.empty(); ++number) {
    std::string name = number == 0 ? base : base + "." + std::to_string(number);
    int error = MoveWithoutReplacing(temporary_, name);
    if (error == 0) kept = name;
    // Only a taken name leads to the next number, up to .999; another error would likely meet
    // every name.
    if (error != 0 && !IsNameTaken(error)) break;
  }
  // No name of its own: the bytes stay where they are, under the temporary name.
  if (kept.empty()) kept = temporary_;
  // Cleared even when the file was not moved, or the destructor could remove the bytes just
  // reported as kept.
  temporary_.clear();
  // Named as the user named the target where it lies in the folder the user named.
  FileStatus named, real;
  // For target "sub/P.BAS", a kept "/home/u/sub/P.BAS.received" becomes "sub/P.BAS.received"; if a
  // link led to another folder, the real path stays.
  if (StatusOf(FolderPart(target_), &named) && StatusOf(FolderPart(kept), &real) &&
      named.SameFile(real))
    kept = target_.substr(0, LastNamePartStart(target_)) + kept.substr(LastNamePartStart(kept));
  return ShownPathOf(kept);
}

void ReplacingFile::Commit(const FileStatus* expected, SourceSite where) {
  if (int error = TryCommit(expected)) {
    // Abandon leaves the target's name and both flags alone, so WhyNotReplaced can still use them.
    Abandon();
    SayOnStandardError(WhyNotReplaced(error));
    ThrowIoError(error, where);
  }
}

std::string ReplacingFile::WhyNotReplaced(int host_error) const {
  const std::string name = ShownText(target_);
  // The flags come before the error code, because a changed target is reported as an access error
  // and would otherwise read as permission denied.
  if (changed_meanwhile_ && new_name_) return name + " was made by another program meanwhile";
  if (changed_meanwhile_)
    return name + " changed while it was worked on (another program wrote it, or its rights " +
           "changed): it is kept as it is";
  if (IsInUse(host_error)) return name + " could not be replaced: it is in use by another program";
  if (IsPermissionDenied(host_error)) return name + " could not be replaced: permission denied";
  return name + " could not be replaced (error " + std::to_string(RunErrorCodeFor(host_error)) +
         ")";
}

int ReplacingFile::TryReplaceWith(const std::string& target, std::string_view bytes,
                                  const FileStatus* rights, const FileStatus* expected,
                                  SourceSite where) {
  HostFile file = Begin(target, where);
  if (rights) KeepRights(file, *rights, where);
  file.WriteAll(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), where);
  file.Close(where);
  const int error = TryCommit(expected);
  if (error) Abandon();
  return error;
}

void ReplacingFile::Abandon() {
  // The name stays set for a kept file, so KeepAside can still move it.
  if (temporary_.empty() || keep_on_failure_) return;
  RemoveQuietly(temporary_);
  temporary_.clear();
}

std::string OtherNamesNote(const std::string& name, uint64_t links) {
  if (links <= 1) return {};
  uint64_t others = links - 1;
  return ShownText(name) + " has " + std::to_string(others) +
         (others == 1 ? " more name (hard link) that keeps"
                      : " more names (hard links) that keep") +
         " the old content";
}

}  // namespace pc
