#pragma once
// The renumbering of a program text, as the machine reads it: the numbered lines of a range
// get new numbers in file order, and every number the machine would find in a target's place
// (the tokenizer's) gets the new number that keeps it naming what it named: a target its
// line's, a range's bounds the lines the range covered. Only those digits change; every other
// byte stays. What cannot be renumbered safely is refused with the reasons, and nothing is
// written. Time is linear in the file and memory a table of numbers beside it and the result.
#include <cstdint>
#include <string>
#include <string_view>

#include "basic/charset.hpp"
#include "basic/machine.hpp"
#include "common/capped_list.hpp"

namespace pc::renum {

struct RenumberOptions {
  uint32_t start = 10;
  uint32_t step = 10;
  // The range of old numbers that are renumbered; it ends at the machine's highest line
  // number however far last goes.
  uint32_t first = 1;
  uint32_t last = UINT32_MAX;
  bool force = false;  // renumber a program with computed targets too, with a note at each
  // The characters as the cable will send them (varnel.ini's charset), for the width of a line.
  basic::Charset charset = basic::Charset::kNone;
  // Whether the renumbered file is made (bytes); a dry run asks only what would change.
  bool make_bytes = true;
};

// A message on one line of the file (counted from 1), without the file's name.
struct LineMessage {
  int64_t file_line;
  std::string text;
};

struct Renumbered {
  // Why the file cannot be renumbered (the first ones, and how many); empty when it can.
  CappedList<LineMessage> refusals;
  // What the user should know all the same (a target to no line, kept; a longer line).
  CappedList<LineMessage> notes;
  std::string bytes;  // the renumbered file, when there are no refusals and it was asked for
  bool changed = false;
  int64_t lines = 0;  // the numbered lines of the range
  uint32_t first_new = 0, last_new = 0;
  int64_t targets_rewritten = 0;
};

// Never blocks. The renumbering of a file's bytes for that machine (everything from its first
// Ctrl-Z on stays as it is).
Renumbered Renumber(std::string_view file, const RenumberOptions& options,
                    const basic::Machine& machine);

}  // namespace pc::renum
