/*
 * Tests the copy on two levels. Strip runs StripCarriageReturns alone on small files, and its
 * results are held against a table and against a plain reference loop. The Omblet tests run the
 * whole main flow with given arguments and keys, then compare the screen, the exit code or the
 * files. Each test makes its TempDir first, since the files have relative names.
 */
#include "crstrip/omblet.hpp"

#include <gtest/gtest.h>

#include <random>

#include "common/record_file.hpp"
#include "crstrip/strip.hpp"
#include "doubles/scripted_console.hpp"
#include "tests/reference_rules.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::omblet {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;
using testing::WriteFile;

// The dots are counted on the captured screen, so they are those that were really shown, not those
// that fell due.
std::string Strip(const std::string& bytes, int* dots) {
  WriteFile("in", bytes);
  ScriptedConsole console;
  RecordFile input;
  input.Open("in");
  {
    // Lives in a block of its own, so the output is closed and gone before the file is read back.
    RecordFile output;
    output.Create("out");
    StripCarriageReturns(input, output, console);
    output.Close();
  }
  *dots = static_cast<int>(std::count(console.Screen().begin(), console.Screen().end(), '.'));
  return ReadFile("out");
}

// In "A\r\rB\r" the first pass copies A and drops its CR; the second starts with a CR, which is
// copied, then takes B and drops the last CR, giving "A\rB" and two dots. Thirty x are a single
// pass, short of the 30 / 20 = 1.5 passes a dot needs, so none is shown.
TEST(StripCarriageReturns, ExamplesOfThePassRule) {
  TempDir dir;
  struct Case {
    std::string input;
    std::string output;
    int dots;
  } cases[] = {
      {"10 A\r\n20 B\r\n", "10 A\n20 B\n", 3},
      {"10 A\r20 B\r", "10 A20 B", 2},
      {"A\r\rB\r", "A\rB", 2},
      {"\rAB", "\rAB", 1},
      {"NO CR AT ALL", "NO CR AT ALL", 1},
      {std::string(30, 'x'), std::string(30, 'x'), 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    int dots = 0;
    EXPECT_EQ(Strip(c.input, &dots), c.output);
    EXPECT_EQ(dots, c.dots) << c.input;
  }
}

TEST(StripCarriageReturns, RandomBytesMatchThePlainLoop) {
  TempDir dir;
  // A fixed seed makes a failing round come back the same on the next run.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    // Rounds 0, 40, 80, 120 and 160 use a long input; the others stay below 300 bytes and may be
    // empty.
    size_t size = round % 40 == 0 ? 300000 : random() % 300;
    std::string bytes(size, 'x');
    // About a quarter of the bytes are CRs, so CRs in a row and passes of one byte turn up often.
    for (char& c : bytes) c = random() % 4 == 0 ? '\r' : static_cast<char>(random() % 256);
    int dots = 0;
    int want_dots = 0;
    EXPECT_EQ(Strip(bytes, &dots), reference::StripCarriageReturns(bytes, &want_dots)) << round;
    EXPECT_EQ(dots, want_dots) << round;
  }
}

testing::ToolRun RunOmbletWith(std::vector<std::string> arguments, std::string_view answers = {}) {
  return testing::RunInProcess(RunOmblet, std::move(arguments), answers);
}

TEST(Omblet, WithoutArgumentsShowsTheSyntax) {
  TempDir dir;
  testing::ToolRun run = RunOmbletWith({});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.screen,
            "\fNothing to do! Syntax: OMBLET file [file2 [file3 (etc)]]\nomblet.exe \n");
}

TEST(Omblet, CopiesAsksAndSkips) {
  TempDir dir;
  WriteFile("A.BAS", "10 A\r\n20 B\r\n");
  WriteFile("B.BAS", "10 A\r\n");
  WriteFile("B.txt", "old");
  // The n goes to the first B.BAS and the y to the second. A.BAS has no copy yet and NONE.BAS does
  // not exist, so neither asks.
  testing::ToolRun run = RunOmbletWith({"A.BAS", "NONE.BAS", "B.BAS", "B.BAS"}, "ny");
  // Of the four dots after "A.txt" one belongs to the message and three to the passes of A.BAS;
  // the two before the last "done." are the passes of B.BAS.
  EXPECT_EQ(run.screen,
            "\fomblet.exe A.BAS NONE.BAS B.BAS B.BAS \n"
            "Generating A.txt....done.\n"
            "File NONE.BAS not found!\n"
            "Overwrite B.txt (y/n/a)?\n"
            "File B.txt skipped.\n"
            "Overwrite B.txt (y/n/a)?\n"
            "Overwriting B.txt.\n"
            "..done.\n");
  EXPECT_EQ(ReadFile("A.txt"), "10 A\n20 B\n");
  EXPECT_EQ(ReadFile("B.txt"), "10 A\n");
}

TEST(Omblet, InputThatIsItsOwnOutput) {
  TempDir dir;
  // The name made from prog.txt is prog.txt again, so the target exists and the question needs its
  // "y".
  WriteFile("prog.txt", "10 A\r\n");
  testing::ToolRun run = RunOmbletWith({"prog.txt"}, "y");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(ReadFile("prog.txt"), "10 A\n");
}

}  // namespace
}  // namespace pc::omblet
