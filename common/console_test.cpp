#include "common/console.hpp"

#include <gtest/gtest.h>

#include "doubles/scripted_console.hpp"

namespace pc {
namespace {

struct Typed {
  std::string line;    // what ReadLine gives
  std::string screen;  // what it showed
};

Typed ReadTyped(std::string_view keys) {
  testing::ScriptedConsole console;
  console.Answer(keys);
  std::string line = console.ReadLine();
  return {line, console.Screen()};
}

TEST(ReadLine, EditsWholeUtf8Characters) {
  // "prö", Backspace, "og.BAS": the name used is the name shown.
  Typed typed = ReadTyped("pr\xc3\xb6\bog.BAS\r");
  EXPECT_EQ(typed.line, "prog.BAS");
  EXPECT_EQ(typed.screen, "pr\xc3\xb6\b \bog.BAS");
  // Esc erases one cell per character: three for "prö", not four.
  typed = ReadTyped("pr\xc3\xb6\x1bX\r");
  EXPECT_EQ(typed.line, "X");
  EXPECT_EQ(typed.screen, "pr\xc3\xb6\b \b\b \b\b \bX");
  // A euro sign (three bytes) and a four-byte character, then Backspace twice.
  typed = ReadTyped("a\xe2\x82\xac\xf0\x9f\x98\x80\b\b\r");
  EXPECT_EQ(typed.line, "a");
}

TEST(ReadLine, TheLimitCountsBytesAndTakesOnlyWholeCharacters) {
  std::string keys(125, 'a');
  keys += "\xc3\xb6";  // does not fit whole into 126 bytes: not taken
  keys += "b\xc3\xb6\r";
  Typed typed = ReadTyped(keys);
  EXPECT_EQ(typed.line, std::string(125, 'a') + "b");
  EXPECT_EQ(typed.screen, typed.line);
}

}  // namespace
}  // namespace pc
