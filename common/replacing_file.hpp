#pragma once
// A file that takes another's place only once it is complete: it is written under a short
// temporary name in the target's folder, and renamed over the target at the end. Until then,
// and on every failure, the target stays as it was and the temporary file is removed.
#include <string>

#include "common/host_file.hpp"

namespace pc {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();  // removes a temporary file that did not replace its target

  // Creates the temporary file beside target (beside the real file when target is a symbolic
  // link, so that the link keeps leading to the result) and returns it open.
  HostFile Begin(const std::string& target, SourceSite where);
  // Gives the temporary file the owner, group and permission bits of original; where the host
  // refuses (another user's file), run-time error 5 and nothing is replaced.
  void KeepOwnerAndMode(HostFile& file, const FileStatus& original, SourceSite where);
  // Renames the temporary file (closed by now) over the target. With expected, only when the
  // target name still leads to that file, unchanged; otherwise run-time error 5, the
  // temporary file is removed and the target left as it is.
  void Commit(const FileStatus* expected, SourceSite where);
  // Removes the temporary file; the target stays as it is.
  void Abandon();

 private:
  std::string target_;     // the name as given, looked at again before the rename
  std::string real_path_;  // what the rename replaces
  std::string temporary_;  // empty when there is nothing to remove
};

}  // namespace pc
