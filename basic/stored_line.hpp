#pragma once
// One line of program text as a pocket computer reads it when the line is typed or loaded:
// what it stores (the body's size, and its bytes when asked for), and what the checks and a
// renumberer need to know of it (its number, its statements, its keywords, each number in a
// target's place with what it names, what stands after each keyword that takes line numbers,
// its strings, where a remark starts). The rules are those of the project's notes on how the
// machine tokenizes a line; the keywords, their roles and the limits are the Machine's.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/machine.hpp"

namespace pc::basic {

// A span of the line's text.
struct TextSpan {
  size_t offset = 0;
  size_t length = 0;
  size_t End() const { return offset + length; }
  // The span's text in the text it was read from (which holds it).
  std::string_view Of(std::string_view text) const { return {text.data() + offset, length}; }
};

struct KeywordInLine {
  TextSpan text;  // as written: an abbreviation, any case
  const Keyword* keyword = nullptr;
};

// What a number in a target's place names.
enum class TargetRole : uint8_t {
  kLine,         // one line: GOTO 100, ON A GOTO 100,200, a lone LLIST 100 or DELETE 100
  kRangeStart,   // the first of LLIST's or DELETE's range (LLIST 10,700): the first line at or
                 // after it, which it need not name
  kRangeEnd,     // the last of a range: the last line at or before it
  kOtherNumber,  // RENUM's and CHAIN's numbers: no line of this program
};

// A plain number where the machine stores a line number: after GOTO, GOSUB, THEN, ... or in
// the lists after ON, LLIST, DELETE, RENUM, CHAIN.
struct JumpTarget {
  TextSpan text;        // its digits, with blanks inside them
  uint32_t number = 0;  // above the machine's highest line number for one no line can have
  const Keyword* after = nullptr;  // the keyword it belongs to
  TargetRole role = TargetRole::kLine;
};

// What stands after a keyword that takes line numbers, up to the end of its statement.
enum class SiteContent : uint8_t {
  kNumbers,    // plain numbers only (each a target, or one too high to be a line)
  kNothing,    // nothing: RUN, LIST, a bare LLIST
  kLabel,      // a string: GOTO "S"
  kStatement,  // a statement after THEN
  kComputed,   // anything else: GOTO A*10, ON A GOTO 10,B, THEN 10 ELSE 20
};

// Where a line's remark starts, as the reading found it.
struct RemarkAt {
  TextSpan text;                  // REM as written
  size_t body_before = 0;         // the body's bytes before it
  bool starts_statement = false;  // nothing but blanks before it in its statement
};

struct NumberSite {
  size_t keyword = 0;  // its place in keywords
  size_t end = 0;      // where its statement ends: its ":" or the line's end
  SiteContent content = SiteContent::kNothing;
  bool list = false;  // a list of numbers follows (ON's, LLIST's, ...), not one
};

// Never blocks. Whether the site is a jump whose target the text does not give (GOTO A*10,
// ON A GOSUB 10,B): it may land on any line.
inline bool JumpsAnywhere(const NumberSite& site, const KeywordInLine& keyword) {
  const KeywordRole role = keyword.keyword->role;
  return site.content == SiteContent::kComputed &&
         (role == KeywordRole::kTarget || role == KeywordRole::kOnList);
}

// What a reading of a line keeps while it reads (a list's numbers until the list ends, a
// statement's sites until it ends), kept by the caller from line to line so that a reader of
// many lines allocates nothing.
struct ReadingRoom {
  std::vector<JumpTarget> list_targets;
  struct OpenSite {
    NumberSite site;
    KeywordInLine keyword;
  };
  std::vector<OpenSite> open_sites;
};

struct StoredLine {
  std::optional<uint32_t> number;  // the leading digits, when there are any
  TextSpan number_text;
  // Whether the machine keeps the line: a number from 1 to its highest, something after it,
  // and a body of at most its body bytes. A line with only its number deletes that line.
  bool stored = false;
  bool only_number = false;
  size_t body_bytes = 0;             // the line costs body_bytes + 4 in the program
  std::vector<TextSpan> statements;  // each between its ":"s (a remark's runs to the end)
  std::vector<KeywordInLine> keywords;
  // The numbers the machine stores as line numbers, in the order they stand, each with what
  // it names. With targets stored as 3 bytes, those above the highest line number stay digits.
  std::vector<JumpTarget> targets;
  std::vector<NumberSite> sites;  // one a keyword that takes line numbers, in order
  std::vector<TextSpan> strings;  // each with its quotes
  std::optional<size_t> remark;   // where REM starts
  ReadingRoom room;               // the reading's own, kept for the next line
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

// What a reading of a line gives beside its pieces (basic/line_reading.hpp).
struct LineHead {
  LineSummary summary;
  TextSpan number_text;
};

// Never blocks. Whether a target's number is one that no line of the machine can have.
inline bool TooHigh(const JumpTarget& target, const Machine& machine) {
  return target.number > machine.Limits().highest_number;
}

// Never blocks. Reads one line without its line end into *read (whose lists keep their room,
// so that a loop over many lines allocates nothing). Never fails: what is no program line
// says so in the result (no number, not stored).
void ReadStoredLine(std::string_view line, const Machine& machine, StoredLine& read);
StoredLine ReadStoredLine(std::string_view line, const Machine& machine);

// Never blocks. Only the line number, as ReadStoredLine reads it (and its text into *text):
// for a reader that needs nothing more of a line. None for a line without one.
std::optional<uint32_t> LineNumberOf(std::string_view line, const Machine& machine,
                                     TextSpan* text = nullptr);

// Never blocks. The bytes the machine stores for a line it keeps: the number (high byte
// first), the length (the body and the final 0x0D), the body, 0x0D. Empty for a line it does
// not keep.
std::string StoredBytesOf(std::string_view line, const Machine& machine);

// Never blocks. How the machine reads a word of letters outside strings and remarks, its
// pieces apart: its keywords by their names, the letters between them in capitals ("A RUN"
// for ARUN where ARUN is no keyword, "PRINT" for P.); empty for a word without a keyword.
std::string ReadingOfWord(std::string_view word, const Machine& machine);

// Never blocks. A blank of a line: the space or the tab, which the machine drops outside
// strings and remarks.
inline bool IsLineBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace pc::basic
