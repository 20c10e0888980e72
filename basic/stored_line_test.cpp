#include "basic/stored_line.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/reference_rules.hpp"

namespace pc::basic {
namespace {

// One-line programs and what the machine stores for them: the body plus 4 (number, length,
// end mark); a keyword is 2 bytes, a compiled jump target 3.
TEST(ReadStoredLine, StoresEachLineAsTheMachineTokenizesIt) {
  struct Case {
    const char* line;
    size_t stored_bytes;
  } cases[] = {
      {"10 A = 1", 7},
      {"10 PRINTA", 7},
      {"10 P. A", 7},
      {"10 A=1:GOTO 20", 13},
      {"10 REM GOTO HERE", 15},
      {"10 REMgoto here", 14},
      {"10 print a", 7},
      {"10 IF A THEN 20", 12},
      {"10 ON A GOTO 10,20", 16},
      {"10:PRINT A", 7},
      {"10 DATA abc,print", 12},
      {"10 PRINT PRINT P", 9},
      {"10 GOSUB 1000", 9},
      {"10 GOTO 2 0", 9},
      {"10 LIST 10,20", 11},
      {"   20 END", 6},           // blanks before the number
      {"10 FORI=1TO9", 12},       // FOR I = 1 TO 9
      {"10 PRINT \"a  b\"", 12},  // a string keeps its blanks and case
      {"10 PRINT \"open", 11},    // to the line's end
      {"10 GOTO 70000", 11},      // no line number: digits
      {"10 GOTO A*10", 10},       // computed: text
      {"10 LLIST 100,200", 13},   // both ends of the range
      {"10 ON A GOTO 10,(20),30", 21},
      {"10 A$=INKEY$", 9},
  };
  for (const Case& c : cases) {
    StoredLine line = ReadStoredLine(c.line);
    EXPECT_TRUE(line.stored) << c.line;
    EXPECT_EQ(line.body_bytes + 4, c.stored_bytes) << c.line;
  }
}

TEST(ReadStoredLine, LinesTheMachineDoesNotStore) {
  struct Case {
    const char* line;
    bool has_number;
    bool only_number;
  } cases[] = {
      {"", false, false},
      {"   ", false, false},
      {"PRINT A", false, false},
      {"' a comment", false, false},
      {"0 PRINT A", true, false},
      {"65280 PRINT A", true, false},
      {"99999999999 A", true, false},
      {"10", true, true},
      {"10  :  ", true, true},
  };
  for (const Case& c : cases) {
    StoredLine line = ReadStoredLine(c.line);
    EXPECT_FALSE(line.stored) << c.line;
    EXPECT_EQ(line.number.has_value(), c.has_number) << c.line;
    EXPECT_EQ(line.only_number, c.only_number) << c.line;
  }
  EXPECT_TRUE(ReadStoredLine("65279 END").stored);
  // The length byte holds the body and the final 0x0D: a body of 254 bytes is the longest.
  EXPECT_TRUE(ReadStoredLine("10 REM " + std::string(252, 'x')).stored);   // 254 bytes
  EXPECT_FALSE(ReadStoredLine("10 REM " + std::string(253, 'x')).stored);  // 255 bytes
  // A 300-character line whose blanks the machine drops stores in fewer than 254 bytes.
  EXPECT_TRUE(ReadStoredLine("10 A=1" + std::string(294, ' ')).stored);
}

// The targets a renumberer changes: where they stand, their number and their keyword; none in
// a string, after REM, or where a computed or listed number stands.
TEST(ReadStoredLine, FindsTheJumpTargetsTheMachineCompiles) {
  struct Case {
    const char* line;
    std::vector<std::pair<std::string, uint32_t>> targets;  // text and number
  } cases[] = {
      {"10 GOTO 100", {{"100", 100}}},
      {"10 A=1:GOTO 100:B=2", {{"100", 100}}},
      {"10 IF A THEN 30", {{"30", 30}}},
      {"10 IF A THEN PRINT 30", {}},
      {"10 GOS. 200", {{"200", 200}}},
      {"10 gosub 0200", {{"0200", 200}}},
      {"10 GOTO 2 0", {{"2 0", 20}}},
      {"10 ON A GOSUB 10,20,30", {{"10", 10}, {"20", 20}, {"30", 30}}},
      {"10 ON A GOTO 10,B,30", {{"10", 10}, {"30", 30}}},
      {"10 ON A GOTO 10,(20),30", {{"10", 10}, {"30", 30}}},
      {"10 DELETE 100,200", {{"100", 100}, {"200", 200}}},
      {"10 LIST 10,20", {}},
      {"10 RUN", {}},
      {"10 PRINT \"GOTO 100\"", {}},
      {"10 REM GOTO 100", {}},
      {"10 A=1:REM GOTO 100", {}},
      {"10 GOTO A*10", {}},
      {"10 GOTO 100+K", {}},
      {"10 RESTORE 500", {{"500", 500}}},
  };
  for (const Case& c : cases) {
    std::string_view text = c.line;
    StoredLine line = ReadStoredLine(text);
    std::vector<std::pair<std::string, uint32_t>> found;
    for (const JumpTarget& target : line.targets)
      found.emplace_back(std::string(text.substr(target.text.offset, target.text.length)),
                         target.number);
    EXPECT_EQ(found, c.targets) << c.line;
  }
}

// What each number in a target's place names: one line, a bound of a range (LLIST and DELETE
// with a comma), or no line of this program (RENUM, CHAIN); and a number above 65,279, which
// stays digits (the body counts its bytes) but is kept to be said.
TEST(ReadStoredLine, TellsWhatEachNumberNames) {
  constexpr char kLine = 'L', kBound = 'B', kOther = 'O';
  struct Case {
    const char* line;
    std::string roles;     // of the targets, in order
    std::string too_high;  // the roles of the numbers above 65,279, in order
    size_t body;
  } cases[] = {
      {"10 GOTO 100", {kLine}, "", 5},
      {"10 LLIST 100", {kLine}, "", 5},
      {"10 DELETE 100,200", {kBound, kBound}, "", 9},
      {"10 LLIST ,700", {kBound}, "", 6},
      {"10 LLIST 10,", {kBound}, "", 6},
      {"10 LLIST 10:DELETE 20,30", {kLine, kBound, kBound}, "", 15},
      {"10 RENUM 100,10,10", {kOther, kOther, kOther}, "", 13},
      {"10 CHAIN \"B\",300", {kOther}, "", 9},
      {"10 ON A GOTO 10,20", {kLine, kLine}, "", 12},
      {"10 GOTO 70000", "", {kLine}, 7},
      {"10 GOTO 6 5280:GOTO 5", {kLine}, {kLine}, 13},
      {"10 LLIST 10,70000", {kBound}, {kBound}, 11},
      {"10 ON A GOTO 70000,20", {kLine}, {kLine}, 14},
      {"10 RENUM 70000", "", {kOther}, 7},
  };
  auto roles_of = [](const std::vector<JumpTarget>& targets) {
    std::string roles;
    for (const JumpTarget& target : targets)
      roles.push_back(target.role == TargetRole::kLine         ? kLine
                      : target.role == TargetRole::kRangeBound ? kBound
                                                               : kOther);
    return roles;
  };
  for (const Case& c : cases) {
    StoredLine line = ReadStoredLine(c.line);
    EXPECT_EQ(roles_of(line.targets), c.roles) << c.line;
    EXPECT_EQ(roles_of(line.too_high), c.too_high) << c.line;
    EXPECT_EQ(line.body_bytes, c.body) << c.line;
    for (const JumpTarget& target : line.too_high) EXPECT_EQ(target.number, 65280u) << c.line;
  }
}

TEST(ReadStoredLine, KnowsEveryKeywordAndAbbreviation) {
  for (const Pc1360Keyword& keyword : Pc1360Keywords()) {
    size_t length = 0;
    EXPECT_EQ(LongestKeywordAt(keyword.text, &length), &keyword) << keyword.text;
    EXPECT_EQ(length, keyword.text.size()) << keyword.text;
  }
  for (const Pc1360Abbreviation& abbreviation : Pc1360Abbreviations()) {
    size_t length = 0;
    const Pc1360Keyword* found = LongestKeywordAt(abbreviation.text, &length);
    ASSERT_NE(found, nullptr) << abbreviation.text;
    EXPECT_EQ(found->text, abbreviation.keyword) << abbreviation.text;
  }
  StoredLine line = ReadStoredLine("10 A=1:REMark \"x");
  ASSERT_TRUE(line.remark.has_value());
  EXPECT_EQ(*line.remark, 7u);
  EXPECT_TRUE(line.strings.empty());  // the quote is in the remark
}

// Random lines of the words, signs and numbers that matter, against the plain reading of the
// rules: the same number, body, storing and targets.
TEST(ReadStoredLine, GivesWhatThePlainReadingOfTheRulesGives) {
  const std::string parts[] = {
      "GOTO", "goto",    "GOSUB", "GOS.", "THEN", "T.",       "ON",    "LLIST", "DELETE", "RUN",
      "LIST", "RESTORE", "CHAIN", "REM",  "rem",  "PRINT",    "P.",    "DATA",  "TO",     "FOR",
      "A",    "B$",      "X",     "10",   "20",   "0100",     "65279", "65280", "7",      " ",
      " ",    "  ",      "\t",    ":",    ",",    "(",        ")",     "\"",    "=",      "+",
      "*",    ";",       ".",     "#",    "$",    "\xCF\x80", "\xB1"};
  std::mt19937 random(1360);
  for (int round = 0; round < 20000; ++round) {
    std::string line = random() % 8 == 0 ? " " : "";
    if (random() % 10 != 0) line += std::to_string(random() % 70000) + (random() % 2 ? " " : "");
    for (int n = static_cast<int>(random() % 12); n > 0; --n)
      line += parts[random() % std::size(parts)];
    StoredLine fast = ReadStoredLine(line);
    reference::StoredReading plain = reference::ReadLineAsStored(line);
    ASSERT_EQ(fast.number.has_value(), plain.has_number) << line;
    if (!plain.has_number) continue;
    ASSERT_EQ(*fast.number, plain.number) << line;
    ASSERT_EQ(fast.only_number, plain.only_number) << line;
    ASSERT_EQ(fast.body_bytes, plain.body) << line;
    ASSERT_EQ(fast.stored, plain.stored) << line;
    std::vector<std::pair<size_t, uint32_t>> targets;
    for (const JumpTarget& target : fast.targets)
      targets.emplace_back(target.text.offset, target.number);
    ASSERT_EQ(targets, plain.targets) << line;
  }
}

}  // namespace
}  // namespace pc::basic
