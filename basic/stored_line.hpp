#pragma once
// One line of program text as the PC-1360 reads it when the line is typed or loaded: what it
// stores (the body's size), and what the checks and a renumberer need to know of it (its
// number, its keywords, its jump targets, its strings, where a remark starts). The rules are
// those of the project's notes on how the machine tokenizes a line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "basic/pc1360_keywords.hpp"

namespace pc::basic {

// A span of the line's text.
struct TextSpan {
  size_t offset = 0;
  size_t length = 0;
};

struct KeywordInLine {
  TextSpan text;  // as written: an abbreviation, any case
  const Pc1360Keyword* keyword = nullptr;
};

// What a number in a target's place names.
enum class TargetRole : uint8_t {
  kLine,         // one line: GOTO 100, ON A GOTO 100,200, a lone LLIST 100 or DELETE 100
  kRangeBound,   // a bound of LLIST's or DELETE's range (LLIST 10,700): it may lie between lines
  kOtherNumber,  // RENUM's and CHAIN's numbers: no line of this program
};

// A line number the machine stores as a target (0x1F and two bytes) after GOTO, GOSUB, THEN,
// ... or in the lists after ON, LLIST, DELETE, RENUM, CHAIN.
struct JumpTarget {
  TextSpan text;  // its digits, with blanks inside them
  uint32_t number = 0;
  const Pc1360Keyword* after = nullptr;  // the keyword it belongs to
  TargetRole role = TargetRole::kLine;
};

struct StoredLine {
  std::optional<uint32_t> number;  // the leading digits, when there are any
  TextSpan number_text;
  // Whether the machine keeps the line: a number from 1 to 65,279, something after it, and a
  // body of at most 254 bytes. A line with only its number deletes that line instead.
  bool stored = false;
  bool only_number = false;
  size_t body_bytes = 0;  // the line costs body_bytes + 4 in the program
  std::vector<KeywordInLine> keywords;
  std::vector<JumpTarget> targets;
  // Numbers above 65,279 where a target would stand: they stay digits, and would name a line
  // that cannot exist (number: 65,280 for each of them).
  std::vector<JumpTarget> too_high;
  std::vector<TextSpan> strings;  // each with its quotes
  std::optional<size_t> remark;   // where REM starts
};

// What the stored size needs of a line: its number, whether the machine keeps it, its body.
struct LineSummary {
  std::optional<uint32_t> number;
  bool stored = false;
  bool only_number = false;
  size_t body_bytes = 0;
};
inline LineSummary SummaryOf(const StoredLine& read) {
  return {read.number, read.stored, read.only_number, read.body_bytes};
}

// Never blocks. Reads one line without its line end into *read (whose lists keep their room,
// so that a loop over many lines allocates nothing). Never fails: what is no program line
// says so in the result (no number, not stored).
void ReadStoredLine(std::string_view line, StoredLine& read);
StoredLine ReadStoredLine(std::string_view line);

}  // namespace pc::basic
