#include "basic/measure.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "basic/keyword_table.hpp"
#include "tests/reference_rules.hpp"

namespace pc::basic {
namespace {

struct LineCase {
  const char* line;
  int64_t bytes;
  int64_t keywords;
};

// Each row is a one-line program; the figures are what the PC-1360 takes.
TEST(MeasureLine, SizeModelTable) {
  const LineCase cases[] = {
      {"10 PRINT A", 7, 1},
      {"10 PRINT  A", 8, 1},
      {"10 A=1", 7, 0},
      {"10 GOTO 10", 8, 1},
      {"10 LET A=1", 9, 1},
      {"10 IF A THEN PRINT B", 11, 3},
      {"10 PRINT USING A", 13, 1},
      {"10 INPUT A:PRINT A", 15, 1},
      {"10 END", 7, 0},
      {"10 END ", 6, 1},
      {"10 CONSOLE 1", 7, 1},
      {"100PRINT A", 6, 0},
      {"10 REM A PRINT B", 10, 2},
      {"10 PRINT \" TO \"", 12, 1},  // TO inside the string is not a keyword
      {"10 print A", 11, 0},         // lower case counts one byte a character
      {"10 REM HALLO", 11, 1},
      {"20 GOTO 10", 8, 1},
      {"10 A$=\"X\":PRINT A$", 19, 0},  // no blank before PRINT: not recognised
  };
  for (const LineCase& c : cases) {
    LineSize size = MeasureLine(c.line);
    EXPECT_EQ(size.bytes, c.bytes) << c.line;
    EXPECT_EQ(size.keywords, c.keywords) << c.line;
  }
}

TEST(MeasureLine, ShortAndEmptyRestsExamineOnlyPositionOne) {
  // After the number text nothing, one or two characters are left: position 1 is never
  // counted, even where no character stands there.
  EXPECT_EQ(MeasureLine("10").bytes, 3);
  EXPECT_EQ(MeasureLine("").bytes, 3);
  EXPECT_EQ(MeasureLine("10 ").bytes, 4);
  EXPECT_EQ(MeasureLine("10 A").bytes, 5);
}

TEST(MeasureLine, NulCharactersAreOrdinaryCharacters) {
  // IF followed by NULs is no keyword, though NULs pad the short keywords in the table.
  LineSize size = MeasureLine(std::string_view("10 IF\0\0 A B", 11));
  EXPECT_EQ(size.bytes, 12);
  EXPECT_EQ(size.keywords, 0);
}

TEST(MeasureLine, QuotesSwitchRecognitionOffUntilTheirClose) {
  EXPECT_EQ(MeasureLine("10 PRINT \"A\" PRINT B").keywords, 2);
  EXPECT_EQ(MeasureLine("10 PRINT \"A PRINT B").keywords, 1);
}

TEST(LineNumberText, FirstBlankEndsItAndSevenCharactersAreKept) {
  EXPECT_EQ(LineNumberText("10 PRINT A"), "10");
  EXPECT_EQ(LineNumberText("100PRINT A"), "100PRIN");
  EXPECT_EQ(LineNumberText(" PRINT A"), "");
  EXPECT_EQ(LineNumberText("10\tPRINT A"), "10\tPRIN");
  EXPECT_EQ(LineNumberText("123"), "123");  // no blank: the whole line
  EXPECT_EQ(LineNumberText("123456789"), "1234567");
}

TEST(KeywordTable, EveryEntryIsFoundAtItsOwnIndex) {
  const KeywordTable& table = Keywords();
  EXPECT_EQ(table.Entry(0), " RUN ");
  EXPECT_EQ(table.Entry(65), " PRINT ");
  EXPECT_EQ(table.Entry(77), " GLCURSOR ");
  EXPECT_EQ(table.Entry(124), " STR$ ");
  for (int k = 0; k < kKeywordCount; ++k) {
    std::string text = "X";
    text.append(table.Entry(k)).append("Y");
    EXPECT_EQ(table.MatchAt(text, 1), k) << table.Entry(k);
    EXPECT_EQ(table.MatchAt(text, 0), -1);
    // Without its closing blank the entry does not match.
    std::string cut(table.Entry(k).substr(0, table.Entry(k).size() - 1));
    EXPECT_EQ(table.MatchAt(cut, 0), -1) << cut;
  }
}

TEST(KeywordTable, ChainingFollowsTableOrder) {
  // THEN (53) before PRINT (65): both; PRINT (65) before USING (28): only PRINT.
  EXPECT_EQ(MeasureLine("10 IF A THEN PRINT B").keywords, 3);
  EXPECT_EQ(MeasureLine("10 PRINT USING A").keywords, 1);
  // A chain of three in rising table order all count; the shared blanks go once per keyword.
  EXPECT_EQ(MeasureLine("10 A TO STEP THEN B").keywords, 3);
}

TEST(MeasureLine, RandomLinesMatchTheLiteralRules) {
  const char* pieces[] = {" ",      " ",    "\"",    "A",     "10",    "PRINT", "THEN",
                          "TO",     "STEP", "GOTO",  "USING", "OPEN$", "OPEN",  "LF",
                          "LFILES", "REM",  "print", "\t",    ":"};
  std::mt19937 random(5);
  for (int round = 0; round < 20000; ++round) {
    std::string line = round % 3 ? "10" : "";
    size_t count = random() % 14;
    for (size_t i = 0; i < count; ++i) line += pieces[random() % std::size(pieces)];
    LineSize fast = MeasureLine(line);
    LineSize literal = reference::MeasureLine(line);
    ASSERT_EQ(fast.bytes, literal.bytes) << "[" << line << "]";
    ASSERT_EQ(fast.keywords, literal.keywords) << "[" << line << "]";
  }
}

}  // namespace
}  // namespace pc::basic
