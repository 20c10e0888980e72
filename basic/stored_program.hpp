#pragma once
// The bytes a program takes in the PC-1360's memory: each line it keeps costs its body plus 4
// (ReadStoredLine), a line number given again replaces the earlier line, one given alone
// deletes it. Characters count as varnel sends them: with a charset, a character of the
// machine's table or a placeholder is one code. The program's end mark is the machine's and
// is not counted (the cards' figures are for the program and its variables).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basic/charset.hpp"

namespace pc::basic {

class StoredProgram {
 public:
  explicit StoredProgram(Charset charset = Charset::kNone) : charset_(charset) {}

  // Never blocks. Forgets the program before: the next bytes are a new file's first.
  void StartFile(Charset charset);
  // Never blocks. The file's next bytes, up to (not with) its first Ctrl-Z: lines end at CR
  // LF, CR or LF, wherever the bytes are cut.
  void Feed(std::string_view bytes);
  // Never blocks. The file has ended: a last line without a line end counts too.
  void Finish();
  // Never blocks, changes nothing. The bytes of the lines the machine keeps.
  int64_t Bytes() const { return bytes_; }

 private:
  void EndLine();
  void AddLine(std::string_view line);

  Charset charset_;
  std::string pending_;    // the line so far, while its end has not come
  bool after_cr_ = false;  // the last byte fed was a CR: an LF right after it ends nothing
  bool at_file_start_ = true;
  bool pending_too_long_ = false;
  int64_t bytes_ = 0;
  std::vector<uint16_t> body_of_number_;  // by line number, 0 for none; made at the first line
  std::vector<uint32_t> numbers_used_;    // the entries to clear for the next file
};

}  // namespace pc::basic
