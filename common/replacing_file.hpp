#pragma once
// A file that takes another's place only once it is complete: it is written under a short
// temporary name in the target's folder, synced, and renamed over the target at the end (the
// folder synced after), so that a crash leaves the old file or the new one, never an empty
// one. Until then, and on every failure, the target stays as it was and the temporary file is
// removed, unless the caller keeps it aside under a name of its own, or it holds bytes that
// exist nowhere else (KeepOnFailure): those are never removed.
#include <string>
#include <string_view>

#include "host/host_file.hpp"

namespace pc {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  // Removes a temporary file that did not replace its target, unless KeepOnFailure was asked
  // for: such a file stays where it is.
  ~ReplacingFile();

  // Never blocks. Creates the temporary file beside target (beside the real file when target
  // is a symbolic link, also one that leads to nothing yet, so that the link keeps leading to
  // the result) and returns it open, with the rights of a file made anew. Failure: the run-time
  // error of the host's reason (a loop of links: 3).
  HostFile Begin(const std::string& target, SourceSite where);
  // Never blocks. From now on no failure removes the temporary file: it holds bytes that
  // exist nowhere else (a received program). KeepAside moves it, or names it where it is.
  void KeepOnFailure() { keep_on_failure_ = true; }
  // Never blocks. Gives the temporary file the rights of original (what the target name leads
  // to now): owner, group and permission bits, and on Linux its user.* attributes and its
  // access ACL (an ACL the file got from its folder is dropped when original has none). Where
  // the host refuses any of them: run-time error 5 and nothing is replaced, so that the new
  // file never has wider rights than the old one.
  void KeepRights(HostFile& file, const FileStatus& original, SourceSite where);
  // Never blocks. KeepRights without stopping the run: 0, or the host's reason, with the
  // temporary file kept (it must not replace the target then, but may hold bytes).
  int TryKeepRights(HostFile& file, const FileStatus& original);
  // Syncs the temporary file (closed by now) and gives it the target's name, then syncs the
  // folder. expected: the target as it was looked at, replaced only when the name still leads
  // to that file, unchanged (its content, its rights); nullptr: there was no target, and a
  // file that took the name meanwhile is never replaced. 0, or the host's reason (EACCES for
  // a changed or new target) with the temporary file kept for KeepAside or Abandon. A target
  // with other names (hard links) is replaced all the same; TakeNote then says that those
  // names keep the old content.
  int TryCommit(const FileStatus* expected);
  // Never blocks, changes nothing. Whether the last TryCommit failed because the target had
  // changed, or a file had taken its name, since it was looked at.
  bool ChangedMeanwhile() const { return changed_meanwhile_; }
  // TryCommit; on failure the temporary file is abandoned, standard error says why
  // (WhyNotReplaced) and the run stops with the error.
  void Commit(const FileStatus* expected, SourceSite where);
  // Never blocks, changes nothing. Why the last TryCommit failed with host_error, in the
  // user's words ("P.BAS could not be replaced: it is in use by another program").
  std::string WhyNotReplaced(int host_error) const;
  // Blocks while it writes. A whole new content at once: Begin, KeepRights with *rights when
  // given, bytes, then TryCommit(expected). 0, or the host's reason with the temporary file
  // abandoned (ChangedMeanwhile says whether the target changed). Begin, KeepRights and the
  // write stop the run as they do alone.
  int TryReplaceWith(const std::string& target, std::string_view bytes, const FileStatus* rights,
                     const FileStatus* expected, SourceSite where);
  // Never blocks. What a commit left for the user (other names that keep the old content),
  // once: said by the caller when its screen line has ended. Empty for nothing.
  std::string TakeNote() { return std::move(note_); }
  // Never blocks. Moves the temporary file to the first free name of the target's with suffix
  // added (NAME.received, then NAME.received.1, ...), never over an existing file. Returns the
  // name that holds the bytes now: that one, or, where no such name can be made (too long, a
  // folder that takes no new name), the temporary file's own, which then stays where it is;
  // in the folder as the target's name gives it, where the file lies there, and as the user
  // writes a path (ShownPathOf). Empty only when there is no temporary file.
  std::string KeepAside(std::string_view suffix);
  // Never blocks. Removes the temporary file (one that KeepOnFailure keeps stays); the target
  // stays as it is.
  void Abandon();
  // Never blocks, changes nothing. The temporary file's name; empty when there is none.
  const std::string& TemporaryName() const { return temporary_; }

 private:
  std::string target_;     // the name as given, looked at again before the rename
  std::string real_path_;  // what the rename replaces
  std::string temporary_;  // empty when there is nothing to remove
  std::string note_;
  bool keep_on_failure_ = false;
  bool changed_meanwhile_ = false;
  bool new_name_ = false;  // the last TryCommit was to give the file a name nothing had
};

// The user's words for a file whose other names keep the old content ("NAME has 1 more name
// (hard link) that keeps the old content"); empty for a file with one name.
std::string OtherNamesNote(const std::string& name, uint64_t links);

}  // namespace pc
