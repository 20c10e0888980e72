#pragma once
// The renumbering of a program text, as the PC-1360 reads it: the numbered lines of a range
// get new numbers in file order, and every jump target the machine would find (the
// tokenizer's) that names a line of the program gets that line's new number. Only those
// digits change; every other byte stays. What cannot be renumbered safely is refused with
// the reasons, and nothing is written.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc::renum {

inline constexpr uint32_t kHighestNumber = 65279;

struct RenumberOptions {
  uint32_t start = 10;
  uint32_t step = 10;
  uint32_t first = 1;  // the range of old numbers that are renumbered
  uint32_t last = kHighestNumber;
  bool force = false;  // renumber a program with computed targets too, with a note at each
};

// A message on one line of the file (counted from 1), without the file's name.
struct LineMessage {
  int64_t file_line;
  std::string text;
};

struct Renumbered {
  // Why the file cannot be renumbered; empty when it can.
  std::vector<LineMessage> refusals;
  // What the user should know all the same (a target to no line, kept; a longer line).
  std::vector<LineMessage> notes;
  std::string bytes;  // the renumbered file, when there are no refusals
  bool changed = false;
  int64_t lines = 0;  // the numbered lines of the range
  uint32_t first_new = 0, last_new = 0;
  int64_t targets_rewritten = 0;
};

// Never blocks. The renumbering of a file's bytes (everything from its first Ctrl-Z on stays
// as it is).
Renumbered Renumber(std::string_view file, const RenumberOptions& options);

}  // namespace pc::renum
