#pragma once
// The output of a conversion. When its name leads to the input file itself (same device and
// inode: a link, or a name that differs only in letter case on such a file system), the
// conversion goes to a temporary file beside it, which takes the input's place only once the
// conversion is complete; until then, and on every failure, the input stays as it was.
#include <string>
#include "common/source_site.hpp"

#include "common/record_file.hpp"

namespace pc {

class OutputFile {
 public:
  using Where = SourceSite;

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // an unfinished temporary file is removed

  // input: the open input file, to tell whether the output would be the input itself.
  void Create(const std::string& name, RecordFile& input, Where where = Where::current());
  RecordFile& Records() { return records_; }

  // Closes the output. A temporary file replaces the input when complete is true, and is
  // removed otherwise.
  void Close(bool complete, Where where = Where::current());

 private:
  RecordFile records_;
  std::string target_name_;     // the real path the temporary file will replace
  std::string temporary_name_;  // empty when the output is written in place
  uint32_t permissions_ = 0;
};

}  // namespace pc
