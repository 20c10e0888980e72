#pragma once
// A program without its remarks, as varnel sends it with remarks=drop: each line cut where
// its remark starts, by the tokenizer's reading of the line (never a REM in a string), so that
// the machine stores less and every jump still finds its line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basic/machine.hpp"

namespace pc::basic {

// The text of a program without its remarks, and where each of its lines came from.
struct RemarklessProgram {
  std::string text;
  // For each line of the file, in order: where it ends in text (its line end included; a line
  // dropped whole ends where the one before it did) and in the file.
  struct Line {
    size_t text_end;
    size_t file_end;
  };
  std::vector<Line> lines;
};

// Never blocks. The program's bytes without their remarks:
// - "A=1:REM SET A" becomes "A=1": the colon and the blanks before a remark that starts its
//   statement go with it; a remark after THEN (or anything else of its statement) keeps the
//   word REM: "IF A THEN REM";
// - a line that is only a remark goes whole, unless a target of the program names it (a
//   single target, ON's list, a lone LLIST or DELETE number), an earlier line of its number
//   that is more than a remark was sent before it, or the program has a computed target: then
//   it is "N REM", so that every jump finds its line and no earlier line stays;
// - everything else byte for byte: line ends, a byte order mark, a line too long for the
//   machine, everything from the first Ctrl-Z on.
// keep_line_places: a line dropped whole leaves its line end, so that the lines after it keep
// their file lines (for the checks of what is sent).
RemarklessProgram DropRemarks(std::string_view program, const Machine& machine,
                              bool keep_line_places = false);

}  // namespace pc::basic
