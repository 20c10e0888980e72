#include "basic/stored_line.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <string>

#include "basic/models.hpp"
#include "basic/pc1350.hpp"
#include "basic/pc1360.hpp"
#include "tests/reference_rules.hpp"

namespace pc::basic {
namespace {

StoredLine Read(std::string_view line) {
  return ReadStoredLine(line, Pc1360());
}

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
    StoredLine line = Read(c.line);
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
    StoredLine line = Read(c.line);
    EXPECT_FALSE(line.stored) << c.line;
    EXPECT_EQ(line.number.has_value(), c.has_number) << c.line;
    EXPECT_EQ(line.only_number, c.only_number) << c.line;
  }
  EXPECT_TRUE(Read("65279 END").stored);
  // The length byte holds the body and the final 0x0D: a body of 254 bytes is the longest.
  EXPECT_TRUE(Read("10 REM " + std::string(252, 'x')).stored);   // 254 bytes
  EXPECT_FALSE(Read("10 REM " + std::string(253, 'x')).stored);  // 255 bytes
  // A 300-character line whose blanks the machine drops stores in fewer than 254 bytes.
  EXPECT_TRUE(Read("10 A=1" + std::string(294, ' ')).stored);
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
    StoredLine line = Read(text);
    std::vector<std::pair<std::string, uint32_t>> found;
    for (const JumpTarget& target : line.targets)
      found.emplace_back(std::string(target.text.Of(text)), target.number);
    EXPECT_EQ(found, c.targets) << c.line;
  }
}

// What each number in a target's place names, in the order the numbers stand: one line (a
// target, ON's list, a lone LLIST or DELETE number), a range's first or last (LLIST and
// DELETE with a comma), or no line of this program (RENUM, CHAIN). A number above 65,279
// stays digits (the body counts its bytes), with the number 65,280.
TEST(ReadStoredLine, TellsWhatEachNumberNames) {
  constexpr char kLine = 'L', kStart = 'S', kEnd = 'E', kOther = 'O';
  struct Case {
    const char* line;
    std::string roles;
    size_t body;
  } cases[] = {
      {"10 GOTO 100", {kLine}, 5},
      {"10 LLIST 100", {kLine}, 5},
      {"10 DELETE 100,200", {kStart, kEnd}, 9},
      {"10 LLIST ,700", {kEnd}, 6},
      {"10 LLIST 10,", {kStart}, 6},
      {"10 LLIST 10:DELETE 20,30", {kLine, kStart, kEnd}, 15},
      {"10 RENUM 100,10,10", {kOther, kOther, kOther}, 13},
      {"10 CHAIN \"B\",300", {kOther}, 9},
      {"10 ON A GOTO 10,20", {kLine, kLine}, 12},
      {"10 GOTO 70000", {kLine}, 7},
      {"10 GOTO 6 5280:GOTO 5", {kLine, kLine}, 13},
      {"10 LLIST 10,70000", {kStart, kEnd}, 11},
      {"10 ON A GOTO 70000,20", {kLine, kLine}, 14},
      {"10 RENUM 70000", {kOther}, 7},
  };
  for (const Case& c : cases) {
    StoredLine line = Read(c.line);
    std::string roles;
    for (const JumpTarget& target : line.targets)
      roles.push_back(target.role == TargetRole::kLine         ? kLine
                      : target.role == TargetRole::kRangeStart ? kStart
                      : target.role == TargetRole::kRangeEnd   ? kEnd
                                                               : kOther);
    EXPECT_EQ(roles, c.roles) << c.line;
    EXPECT_EQ(line.body_bytes, c.body) << c.line;
    for (const JumpTarget& target : line.targets)
      EXPECT_EQ(TooHigh(target, Pc1360()), target.number == 65280u) << c.line;
  }
}

// What stands after each keyword that takes line numbers, up to its statement's end, and the
// statements themselves.
TEST(ReadStoredLine, TellsWhatStandsAfterEachKeywordThatTakesNumbers) {
  struct Case {
    const char* line;
    std::vector<SiteContent> sites;
    size_t statements;
  } cases[] = {
      {"10 GOTO 100", {SiteContent::kNumbers}, 1},
      {"10 GOTO 100:A=1", {SiteContent::kNumbers}, 2},
      {"10 RUN", {SiteContent::kNothing}, 1},
      {"10 LIST:LLIST", {SiteContent::kNothing, SiteContent::kNothing}, 2},
      {"10 GOTO \"S\"", {SiteContent::kLabel}, 1},
      {"10 IF A THEN PRINT 5", {SiteContent::kStatement}, 1},
      {"10 IF A THEN GOTO 5", {SiteContent::kStatement, SiteContent::kNumbers}, 1},
      {"10 GOTO A*10", {SiteContent::kComputed}, 1},
      {"10 GOTO 100+K", {SiteContent::kComputed}, 1},
      {"10 IF A THEN 2 ELSE 1", {SiteContent::kComputed}, 1},
      {"10 ON A GOTO 10,B", {SiteContent::kComputed}, 1},
      {"10 ON A GOTO 10,(20),30", {SiteContent::kComputed}, 1},
      {"10 ON A GOSUB 10,,30", {SiteContent::kNumbers}, 1},
      {"10 LLIST 10,70000", {SiteContent::kNumbers}, 1},
      {"10 GOTO 70000", {SiteContent::kNumbers}, 1},
      {"10 A$=\"GOTO 1:B\":REM GOTO 2:3", {}, 2},
  };
  for (const Case& c : cases) {
    StoredLine line = Read(c.line);
    std::vector<SiteContent> sites;
    for (const NumberSite& site : line.sites) sites.push_back(site.content);
    EXPECT_EQ(sites, c.sites) << c.line;
    EXPECT_EQ(line.statements.size(), c.statements) << c.line;
  }
  // A site ends where its statement does.
  StoredLine line = Read("10 GOTO A:B=1");
  ASSERT_EQ(line.sites.size(), 1u);
  EXPECT_EQ(line.sites[0].end, std::string_view("10 GOTO A:B=1").find(':'));
}

// Each model's table guarded: each code once, and every spelling of the form the look-up
// packs (2 to 8 characters, the first a letter, the second a letter, "." or "$"), every
// abbreviation naming a keyword of the table; each spelling found as itself.
TEST(ReadStoredLine, KnowsEveryKeywordAndAbbreviation) {
  auto packable = [](std::string_view text) {
    auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
    return text.size() >= 2 && text.size() <= 8 && letter(text[0]) &&
           (letter(text[1]) || text[1] == '.' || text[1] == '$');
  };
  for (const Machine* model : Models()) {
    const Machine& machine = *model;
    std::vector<bool> codes(256);
    for (const Keyword& keyword : machine.Keywords()) {
      EXPECT_FALSE(codes[keyword.code]) << machine.Name() << ": " << keyword.text;
      codes[keyword.code] = true;
      EXPECT_TRUE(packable(keyword.text)) << machine.Name() << ": " << keyword.text;
      size_t length = 0;
      EXPECT_EQ(machine.LongestKeywordAt(keyword.text, &length), &keyword) << keyword.text;
      EXPECT_EQ(length, keyword.text.size()) << keyword.text;
      // A code of one byte stands where text cannot: above 127.
      if (!machine.KeywordPrefix()) {
        EXPECT_GE(keyword.code, 0x80) << keyword.text;
      }
    }
    for (const Abbreviation& abbreviation : machine.Abbreviations()) {
      EXPECT_TRUE(packable(abbreviation.text)) << machine.Name() << ": " << abbreviation.text;
      ASSERT_NE(machine.KeywordNamed(abbreviation.keyword), nullptr) << abbreviation.text;
      size_t length = 0;
      const Keyword* found = machine.LongestKeywordAt(abbreviation.text, &length);
      ASSERT_NE(found, nullptr) << abbreviation.text;
      EXPECT_EQ(found->text, abbreviation.keyword) << abbreviation.text;
    }
  }
  EXPECT_EQ(Pc1350().Keywords().size(), 111u);
  EXPECT_EQ(Pc1350().Abbreviations().size(), 64u);
  EXPECT_EQ(Pc1350().KeywordNamed("DELETE"), nullptr);  // a PC-1360 keyword it lacks
  StoredLine line = Read("10 A=1:REMark \"x");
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
    StoredLine fast = Read(line);
    reference::StoredReading plain = reference::ReadLineAsStored(line);
    ASSERT_EQ(fast.number.has_value(), plain.has_number) << line;
    if (!plain.has_number) continue;
    ASSERT_EQ(*fast.number, plain.number) << line;
    ASSERT_EQ(fast.only_number, plain.only_number) << line;
    ASSERT_EQ(fast.body_bytes, plain.body) << line;
    ASSERT_EQ(fast.stored, plain.stored) << line;
    // The rules name the targets the machine compiles: those a line can have.
    std::vector<std::pair<size_t, uint32_t>> targets;
    for (const JumpTarget& target : fast.targets)
      if (!TooHigh(target, Pc1360())) targets.emplace_back(target.text.offset, target.number);
    ASSERT_EQ(targets, plain.targets) << line;
  }
}

// The bytes the machine stores for a line, against the bytes the community tokenizer stores
// for the lines of the project's table (basic/testdata/stored-lines.tsv: 300 rows for the
// PC-1360, 300 for the PC-1350), byte for byte: the number, the length, the body with its
// keyword and target codes, 0x0D; each model of a row's group stores the same.
TEST(StoredBytesOf, TheCommunityTokenizersBytesForEveryLineOfTheTable) {
  std::ifstream table(std::string(PC_BASIC_TEST_DATA) + "/stored-lines.tsv", std::ios::binary);
  ASSERT_TRUE(table.good());
  auto hex = [](std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
      if (!text.empty()) text.push_back(' ');
      text += HexDigits(static_cast<uint8_t>(c));
    }
    return text;
  };
  const std::map<std::string, std::vector<const Machine*>> groups = {
      {"1360", {&Pc1360(), &Pc1475(), &Pc1470U(), &Pc1360K(), &Pc1365(), &Pc1365K()}},
      {"1350", {&Pc1350(), &Pc2500(), &Pc1450()}},
  };
  std::map<std::string, int> rows;
  for (std::string row; std::getline(table, row);) {
    if (row.empty() || row[0] == '#') continue;
    const size_t model_end = row.find('\t'), line_end = row.find('\t', model_end + 1);
    ASSERT_NE(line_end, std::string::npos) << row;
    const std::string model = row.substr(0, model_end);
    ASSERT_EQ(groups.count(model), 1u) << row;
    const std::string line = row.substr(model_end + 1, line_end - model_end - 1);
    for (const Machine* machine : groups.at(model)) {
      const std::string stored = StoredBytesOf(line, *machine);
      EXPECT_EQ(hex(stored), row.substr(line_end + 1)) << machine->Name() << ": " << line;
      // The size the checks and kolvar count.
      StoredLine read;
      ReadStoredLine(line, *machine, read);
      EXPECT_EQ(stored.size(), read.body_bytes + 4) << machine->Name() << ": " << line;
    }
    ++rows[model];
  }
  EXPECT_EQ(rows["1360"], 300);
  EXPECT_EQ(rows["1350"], 300);
  EXPECT_EQ(StoredBytesOf("PRINT A", Pc1360()), "");  // no line, no bytes
  EXPECT_EQ(StoredBytesOf("10", Pc1360()), "");
}

}  // namespace
}  // namespace pc::basic
