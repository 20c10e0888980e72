#include "common/shown_text.hpp"

#include <gtest/gtest.h>

namespace pc {
namespace {

// What may reach a terminal as it is, and what only as \xHH.
TEST(ShownText, ControlBytesAsEscapesAndCharactersAsTheyAre) {
  struct Case {
    std::string bytes, shown;
  } cases[] = {
      {"PROG.BAS", "PROG.BAS"},
      {"\x1B"
       "c\x1B[2J10",
       "\\x1Bc\\x1B[2J10"},                   // a terminal reset, a clear
      {"a\tb\rc\x7F", "a\\x09b\\x0Dc\\x7F"},  // below 32, and 127
      {"\xC3\xA4\xE2\x82\xAC\xCF\x80", "\xC3\xA4\xE2\x82\xAC\xCF\x80"},  // UTF-8 as it is
      {"\x9B"
       "2J",
       "\\x9B2J"},  // a lone C1 control (CSI)
      {"\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J"},                    // the same as a UTF-8 character
      {"\xB1\xB2 \xFF", "\xB1\xB2 \xFF"},  // katakana codes, no control
      {"\xE2\x82", "\xE2\\x82"},           // a cut character
  };
  for (const Case& c : cases) EXPECT_EQ(ShownText(c.bytes), c.shown) << c.bytes;
}

TEST(Counted, OneHasNoPlural) {
  EXPECT_EQ(Counted(1, "byte"), "1 byte");
  EXPECT_EQ(Counted(0, "line"), "0 lines");
  EXPECT_EQ(Counted(2, "more note"), "2 more notes");
}

}  // namespace
}  // namespace pc
