/*
 * Tables of cases pin down how a command line is split into words and how a pattern is matched
 * against a name. A row goes straight into the function as text, so no file has to exist. The
 * checks are EXPECT, so a wrong row is reported with its own input and the later rows still run.
 */
#include "host/windows_command_line.hpp"

#include <gtest/gtest.h>

namespace pc {
namespace {

// The result has one entry per word, the program's name included. A blank inside quotes does not
// split: my" "*.bas is one word. Blanks at the end make no word, and an empty line gives an empty
// list.
TEST(QuotedWords, SaysWhichWordsAQuoteTookPartIn) {
  struct Case {
    const char* line;
    std::vector<bool> quoted;
  } cases[] = {
      {"kolvar.exe *.BAS", {false, false}},
      {"\"C:\\Program Files\\kolvar.exe\" *.BAS \"*.TXT\"", {true, false, true}},
      {"kolvar *.BAS  \t  my\" \"*.bas", {false, false, true}},
      {"kolvar a\\\"*.bas b", {false, false, false}},       // an escaped quote is a character
      {"kolvar a\\\\\"*.bas x\" y", {false, true, false}},  // two backslashes, then a quote
      {"kolvar C:\\dir\\*.bas", {false, false}},            // backslashes before no quote
      {"kolvar \"a\"\"b\" c", {false, true, false}},
      {"kolvar", {false}},
      {"kolvar   ", {false}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(QuotedWords(c.line), c.quoted) << c.line;
}

TEST(MatchesWildcards, MatchesAsWindowsComparesNames) {
  struct Case {
    const char* pattern;
    const char* name;
    // A star may take nothing, so **x matches x, but a dot in the pattern must be found in the
    // name: *.* leaves README out.
    bool matches;
  } cases[] = {
      {"*.BAS", "DICE.BAS", true},
      {"*.BAS", "dice.bas", true},
      {"*.BAS", "DICE.BASIC", false},  // no short 8.3 name matches in its place
      {"*.BAS", "DICE.BAS.TXT", false},
      {"D?CE.*", "DICE.BAS", true},
      {"D?CE.*", "DCE.BAS", false},
      {"?rger.bas", "\xc3\xa4rger.bas", true},  // ? is one character, not one byte
      {"*", "anything", true},
      {"*", "", true},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"**x", "x", true},
      {"*.*", "README", false},
      {"", "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesWildcards(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace pc
