/*
 * Runs ending detection and the copy on real files and checks four results: the kind, the bytes
 * written, the number of progress dots and whether the copy ran to its end. Convert does the round
 * trip for one input string. Its expected values come from a reference rule for random bytes and
 * from hand-written cases for the rest. Each test makes its TempDir first, because Convert uses
 * the bare names "in" and "out".
 */
#include "lineconv/line_endings.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/bytes.hpp"
#include "doubles/scripted_console.hpp"
#include "tests/reference_rules.hpp"
#include "tests/temp_dir.hpp"

namespace pc::brisko {
namespace {

using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;
using testing::WriteFile;

struct Converted {
  LineEndingKind kind;
  std::string output;
  int dots;
  bool complete;
};

Converted Convert(const std::string& bytes, ScriptedConsole& console) {
  WriteFile("in", bytes);
  RecordFile input;
  input.Open("in");
  LineEndingKind kind = DetectLineEndingKind(input, console);
  input.Close();
  // Detection leaves the input wherever it stopped, so the file is opened anew for the copy to
  // start at the first byte.
  input.Open("in");
  bool complete = true;
  {
    RecordFile output;
    output.Create("out");
    complete = ConvertLineEndings(input, output, kind, console);
    output.Close();
  }
  // Counts the dots on the whole screen, so a test that checks them needs a fresh console for each
  // conversion.
  int dots = static_cast<int>(std::count(console.Screen().begin(), console.Screen().end(), '.'));
  return {kind, ReadFile("out"), dots, complete};
}

TEST(LineEndings, RandomBytesMatchThePlainOneByteLoop) {
  TempDir dir;
  std::mt19937 random(1360);
  for (int round = 0; round < 300; ++round) {
    // Mostly CR, LF and letters, so that every kind and mix of endings comes up; some inputs
    // span more than one block and one key-check stretch.
    size_t size = round % 50 == 0 ? 300000 + random() % 5000 : 1 + random() % 200;
    std::string bytes(size, 'x');
    for (char& c : bytes) {
      auto r = random() % 10;
      c = r == 0 ? '\r' : r == 1 ? '\n' : r == 2 ? '\0' : static_cast<char>('A' + random() % 26);
    }
    ScriptedConsole console;
    Converted got = Convert(bytes, console);
    EXPECT_EQ(got.kind, reference::DetectLineEndingKind(bytes)) << round;
    int dots = 0;
    // Takes the detected kind, not the reference's, so a wrong kind fails once above and the copy
    // is still judged by itself.
    std::string want = reference::ConvertLineEndings(bytes, got.kind, &dots);
    EXPECT_EQ(got.output, want) << round;
    EXPECT_EQ(got.dots, dots) << round << " size " << size;
  }
}

TEST(LineEndings, KindByTheFirstEndingOnly) {
  TempDir dir;
  struct Case {
    std::string input;
    LineEndingKind kind;
    std::string output;
  } cases[] = {
      {"A\r\nB\r\n", LineEndingKind::kCrLf, "A\rB\r"},
      {"A\rB\r", LineEndingKind::kCrAlone, "A\r\nB\r\n"},
      {"A\nB\n", LineEndingKind::kLfAlone, "A\r\nB\r\n"},
      {"\nA", LineEndingKind::kLfAlone, "\r\nA"},
      {"A\r\nB\nC\rD", LineEndingKind::kCrLf, "A\rBC\rD"},       // later lone LF dropped too
      {"A\rB\r\nC", LineEndingKind::kCrAlone, "A\r\nB\r\n\nC"},  // CR LF becomes CR LF LF
      {"A\nB\r\nC", LineEndingKind::kLfAlone, "A\r\nB\r\r\nC"},  // CR LF becomes CR CR LF
  };
  for (const Case& c : cases) {
    ScriptedConsole console;
    Converted got = Convert(c.input, console);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.output, c.output);
  }
}

TEST(LineEndings, DotsPerTenthOfTheInput) {
  TempDir dir;
  // The counts fit one dot per full step of a tenth rounded up: 105 bytes make steps of 11, nine
  // of them full, and 11 bytes make steps of 2, five full.
  for (auto [size, dots] : {std::pair{100, 10}, {105, 9}, {5, 5}, {11, 5}, {91, 9}}) {
    ScriptedConsole console;
    std::string input(static_cast<size_t>(size), 'A');
    input[0] = '\r';
    EXPECT_EQ(Convert(input, console).dots, dots) << size;
  }
}

TEST(LineEndings, AWaitingKeyStopsAfterTheByteInHand) {
  TempDir dir;
  ScriptedConsole console;
  console.Type("k");
  // Detection stops after its first byte: no ending seen yet.
  Converted got = Convert("AB\rC\r", console);
  EXPECT_EQ(got.kind, LineEndingKind::kUndecided);
  // The kind is passed by hand below, since detection cannot get past its first byte while the key
  // waits.
  WriteFile("in", "A\rB\rC\r");
  RecordFile input;
  input.Open("in");
  RecordFile output;
  output.Create("out");
  EXPECT_FALSE(ConvertLineEndings(input, output, LineEndingKind::kCrAlone, console));
  output.Close();
  EXPECT_EQ(ReadFile("out"), "A");
  EXPECT_EQ(console.KeysLeft(), 1u);  // the key stays waiting
}

}  // namespace
}  // namespace pc::brisko
