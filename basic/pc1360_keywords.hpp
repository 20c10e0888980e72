#pragma once
// The PC-1360's keywords as the machine stores them (0xFE and a code, two bytes each) and the
// abbreviations its editor takes for them. One table, read by the reading of a line as the
// machine tokenizes it; kolvar's size rule keeps its own table (keyword_table.hpp).
#include <cstdint>
#include <span>
#include <string_view>

namespace pc::basic {

// What may follow a keyword: a line number (GOTO); a list of numbers that name a line or the
// bounds of a range of lines (LLIST, DELETE); a list of numbers that name no line of this
// program (RENUM's new numbers, CHAIN's line of another program); the list after ON; or the
// rest of the line as a remark (REM). The machine stores the numbers of every list alike.
enum class KeywordMark : uint8_t { kNone, kNumber, kRangeList, kOtherList, kOnList, kRemark };

struct Pc1360Keyword {
  std::string_view text;  // in upper case
  uint8_t code;           // the byte after 0xFE
  KeywordMark mark;
};

struct Pc1360Abbreviation {
  std::string_view text;     // ending in "."
  std::string_view keyword;  // the keyword it stands for
};

// All 164 keywords, in the order of their codes.
std::span<const Pc1360Keyword> Pc1360Keywords();
// All 90 abbreviations.
std::span<const Pc1360Abbreviation> Pc1360Abbreviations();

// The keyword or abbreviation that is the longest start of text (compared in upper case),
// with the length it takes in text; nullptr when none is.
const Pc1360Keyword* LongestKeywordAt(std::string_view text, size_t* length);

}  // namespace pc::basic
