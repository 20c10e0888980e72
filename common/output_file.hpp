#pragma once
// The output of a conversion. When its name leads to the input file itself (same device and
// inode: a link, or a name that differs only in letter case on such a file system), the
// conversion goes to a temporary file beside it, which takes the input's place only once the
// conversion is complete, and only if the name still leads to the input as it was when it
// was opened (an editor may have saved a new version meanwhile). Until then, and on every
// failure, the input stays as it was.
#include <string>

#include "base/source_site.hpp"
#include "common/record_file.hpp"
#include "common/replacing_file.hpp"

namespace pc {

class OutputFile {
 public:
  using Where = SourceSite;

  // Decides whether the output replaces the input: looked at once, before any question, so
  // that what the name leads to later cannot change the decision.
  OutputFile(const std::string& name, RecordFile& input);
  // Whether something of the output's name was there when it was looked at: if not, no
  // question can be due.
  bool MayExist() const { return exists_; }
  // Whether the output's name leads to the input itself, which it will replace.
  bool ReplacesInput() const { return replaces_input_; }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the output (or, for the input itself, the temporary file with the input's owner,
  // group and permission bits).
  void Create(Where where = Where::current());
  RecordFile& Records() { return records_; }

  // Closes the output. A temporary file replaces the input when complete is true, and is
  // removed otherwise.
  void Close(bool complete, Where where = Where::current());
  // Never blocks. What the replacement left for the user (other names that keep the old
  // content), for standard error once the screen line has ended; empty for nothing.
  std::string TakeNote() { return replacement_.TakeNote(); }

 private:
  std::string name_;
  bool replaces_input_ = false;
  bool exists_ = false;
  bool plain_file_or_absent_ = false;  // what the name led to when it was looked at
  FileStatus input_status_;            // the input as it was opened
  ReplacingFile replacement_;
  RecordFile records_;
};

}  // namespace pc
