#pragma once
// A file that takes another's place only once it is complete: it is written under a short
// temporary name in the target's folder, synced, and renamed over the target at the end (the
// folder synced after), so that a crash leaves the old file or the new one, never an empty
// one. Until then, and on every failure, the target stays as it was and the temporary file is
// removed, unless the caller keeps it aside under a name of its own.
#include <string>
#include <string_view>

#include "host/host_file.hpp"

namespace pc {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();  // removes a temporary file that did not replace its target

  // Never blocks. Creates the temporary file beside target (beside the real file when target
  // is a symbolic link, also one that leads to nothing yet, so that the link keeps leading to
  // the result) and returns it open, with the rights of a file made anew. Failure: the run-time
  // error of the host's reason.
  HostFile Begin(const std::string& target, SourceSite where);
  // Never blocks. Gives the temporary file the rights of original (what the target name leads
  // to now): owner, group and permission bits, and on Linux its user.* attributes and its
  // access ACL. Where the host refuses any of them: run-time error 5 and nothing is replaced,
  // so that the new file never has wider rights than the old one.
  void KeepRights(HostFile& file, const FileStatus& original, SourceSite where);
  // Syncs the temporary file (closed by now) and renames it over the target, then syncs the
  // folder. With expected, only when the target name still leads to that file, unchanged.
  // 0, or the host's reason (EACCES for a changed target) with the temporary file kept for
  // KeepAside or Abandon. A target with other names (hard links) is replaced all the same,
  // and standard error says that those names keep the old content.
  int TryCommit(const FileStatus* expected);
  // TryCommit; on failure the temporary file is removed and the run stops with the error.
  void Commit(const FileStatus* expected, SourceSite where);
  // Moves the temporary file to the first free name of the target's with suffix added
  // (NAME.received, then NAME.received.1, ...), never over an existing file. The name it has
  // now, or empty when it could not be moved (it is removed then).
  std::string KeepAside(std::string_view suffix);
  // Removes the temporary file; the target stays as it is.
  void Abandon();

 private:
  std::string target_;     // the name as given, looked at again before the rename
  std::string real_path_;  // what the rename replaces
  std::string temporary_;  // empty when there is nothing to remove
};

// The user's words for a file whose other names keep the old content ("NAME has 1 more name
// (hard link) that keeps the old content"); empty for a file with one name.
std::string OtherNamesNote(const std::string& name, uint64_t links);

}  // namespace pc
