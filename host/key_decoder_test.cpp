/*
 * Feeds terminal byte sequences to the decoder and compares the queued PC key codes, once as whole
 * inputs flushed at the end and once as an arrow key cut in two.
 */
#include "host/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc {
namespace {

std::vector<int> Decode(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // Without the flush a trailing Esc would stay partial, and the lone Esc case would give no key.
  decoder.FlushPartial();
  std::vector<int> keys;
  while (!decoder.Empty()) keys.push_back(decoder.Pop());
  return keys;
}

TEST(KeyDecoder, TerminalSequencesBecomePcKeyCodes) {
  struct Case {
    // A std::string carries its length, which the case of a single zero byte needs.
    std::string bytes;
    std::vector<int> keys;
  } cases[] = {
      {"a\r", {'a', 13}},
      {"\x7f\b", {8, 8}},  // both Backspaces
      {"\x1b", {27}},      // a lone Esc
      {"\x1b\x1b", {27, 27}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {0, 72, 0, 80, 0, 77, 0, 75}},
      {"\x1bOH\x1b[F\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {0, 71, 0, 79, 0, 73, 0, 81, 0, 82, 0, 83}},
      {"\x1bOP\x1b[15~\x1b[21~\x1b[24~", {0, 59, 0, 63, 0, 68, 0, 134}},
      {"\x1b[1;5C\x1b[1;3A\x1b[1;2P\x1b[15;3~", {0, 116, 0, 152, 0, 84, 0, 108}},
      {"\x1b[[A", {0, 59}},  // Linux console F1
      {"\x1b"
       "2\x1bn\x1b"
       "1",
       {0, 121, 0, 49, 0, 120}},       // Alt-2 is 0 and 'y'; Alt-N 0 and '1'
      {std::string("\0", 1), {0, 3}},  // Ctrl-@: never a lone 0
      {"\x1b[99~x", {'x'}},            // an unknown sequence is dropped
  };
  // The message leaves out the first byte, an ESC in most cases.
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.bytes.substr(1);
}

TEST(KeyDecoder, SequenceSplitAcrossReads) {
  KeyDecoder decoder;
  // No flush follows this half: it would turn the held ESC [ into Alt-[.
  decoder.Feed(reinterpret_cast<const uint8_t*>("\x1b["), 2);
  EXPECT_TRUE(decoder.Empty());
  EXPECT_TRUE(decoder.HasPartial());
  decoder.Feed(reinterpret_cast<const uint8_t*>("A"), 1);
  ASSERT_EQ(decoder.Size(), 2u);
  EXPECT_EQ(decoder.Pop(), 0);
  EXPECT_EQ(decoder.Pop(), 72);
}

}  // namespace
}  // namespace pc
