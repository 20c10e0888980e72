/*
 * Runs console key events through ConsoleKeyTranslator and compares what a KeyDecoder then gives
 * back, code by code. The table covers plain characters, special keys with and without Shift, Ctrl
 * and Alt, repeats, and characters that need more than one UTF-8 byte. A second test checks the
 * static GivesKeys, which needs no translator, on single events.
 */
#include "host/console_keys.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

using namespace console_control;

// The fields not named here keep their defaults: a key going down, once, with scan code 0. The
// expected codes such as 30 for Alt-A therefore cannot come from the event's scan_code.
ConsoleKeyEvent Press(uint16_t virtual_key, char16_t character, uint32_t control = 0) {
  return {.virtual_key = virtual_key, .character = character, .control_keys = control};
}

TEST(ConsoleKeyTranslator, EventsBecomePcKeyCodes) {
  struct Case {
    const char* what;
    std::vector<ConsoleKeyEvent> events;
    std::vector<int> keys;
  } cases[] = {
      {"a letter", {Press('A', u'a')}, {'a'}},
      {"its release", {{.key_down = false, .virtual_key = 'A', .character = u'a'}}, {}},
      {"Shift alone", {Press(0x10, 0, kShift)}, {}},
      {"Up", {Press(0x26, 0, kEnhanced)}, {0, 72}},
      {"Ctrl-Up", {Press(0x26, 0, kEnhanced | kLeftCtrl)}, {0, 141}},
      {"Alt-Up", {Press(0x26, 0, kEnhanced | kLeftAlt)}, {0, 152}},
      {"Ins, Del, PgDn", {Press(0x2D, 0), Press(0x2E, 0), Press(0x22, 0)}, {0, 82, 0, 83, 0, 81}},
      {"F1, Shift-F1, F12",
       {Press(0x70, 0), Press(0x70, 0, kShift), Press(0x7B, 0)},
       {0, 59, 0, 84, 0, 134}},
      {"a lone Esc without its character", {Press(0x1B, 0)}, {27}},
      {"Esc, Backspace, Enter", {Press(0x1B, 27), Press(0x08, 8), Press(0x0D, 13)}, {27, 8, 13}},
      {"Alt-A", {Press('A', u'a', kLeftAlt)}, {0, 30}},
      {"AltGr-Q on a German layout", {Press('Q', u'@', kRightAlt | kLeftCtrl)}, {'@'}},
      {"a numeric key pad digit", {Press(0x61, u'1')}, {'1'}},
      {"an umlaut", {Press(0xDE, u'\u00f6')}, {0xC3, 0xB6}},
      {"a character beyond 16 bits",
       {Press(0, 0xD83D), Press(0, 0xDE00)},
       {0xF0, 0x9F, 0x98, 0x80}},
      {"a repeated key",
       {{.repeat_count = 3, .virtual_key = 'X', .character = u'x'}},
       {'x', 'x', 'x'}},
  };
  for (const Case& c : cases) {
    // A new translator for each case keeps a stored first surrogate half from reaching the next
    // one. Within a case it must live across the events: 0xD83D then 0xDE00 make U+1F600, the four
    // bytes F0 9F 98 80.
    ConsoleKeyTranslator translator;
    KeyDecoder keys;
    for (const ConsoleKeyEvent& event : c.events) translator.Translate(event, keys);
    std::vector<int> codes;
    while (!keys.Empty()) codes.push_back(keys.Pop());
    EXPECT_EQ(codes, c.keys) << c.what;
  }
}

TEST(ConsoleKeyTranslator, OnlyPressesThatGiveKeysCountAsWaiting) {
  EXPECT_TRUE(ConsoleKeyTranslator::GivesKeys(Press('A', u'a')));
  EXPECT_TRUE(ConsoleKeyTranslator::GivesKeys(Press(0x26, 0)));
  // A release gives nothing even though it carries a character.
  EXPECT_FALSE(ConsoleKeyTranslator::GivesKeys({.key_down = false, .character = u'a'}));
  EXPECT_FALSE(ConsoleKeyTranslator::GivesKeys(Press(0x11, 0, kLeftCtrl)));  // Ctrl alone
  EXPECT_FALSE(ConsoleKeyTranslator::GivesKeys(Press(0x14, 0)));             // Caps Lock
}

}  // namespace
}  // namespace pc
