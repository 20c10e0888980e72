#include "common/output_name.hpp"

#include <gtest/gtest.h>

#include "doubles/scripted_console.hpp"
#include "tests/temp_dir.hpp"

namespace pc {
namespace {

using testing::ScriptedConsole;
using testing::TempDir;
using testing::WriteFile;

// Only the last part of the name counts: a dot in a folder's name never moves the copy out of
// its folder. The parts are split by the host's separators ("/" on POSIX; "\\", "/" and a
// drive's ":" on Windows).
TEST(MakeOutputName, ReplacesWhatFollowsTheLastDotOfTheLastPart) {
  struct Case {
    const char* input;
    const char* extension;
    const char* on_posix;
    const char* on_windows;
  } cases[] = {
      {"C:\\WORK\\PROG.TXT", "BAS", "C:\\WORK\\PROG.BAS", "C:\\WORK\\PROG.BAS"},
      {"PROG.V2.TXT", "BAS", "PROG.V2.BAS", "PROG.V2.BAS"},
      {"PROG.", "BAS", "PROG.BAS", "PROG.BAS"},
      {".PROFILE", "BAS", ".BAS", ".BAS"},
      {"..\\PROG", "BAS", "..BAS", "..\\PROG.BAS"},  // one name part on POSIX
      {"prog.doc", "txt", "prog.txt", "prog.txt"},
      {"PROG", "BAS", "PROG.BAS", "PROG.BAS"},  // no dot at all: the extension is added
      {"dir.d/prog", "TXT", "dir.d/prog.TXT", "dir.d/prog.TXT"},
      {"./my.dir/prog", "BAS", "./my.dir/prog.BAS", "./my.dir/prog.BAS"},
      {"C:\\pt\\my.dir\\prog", "BAS", "C:\\pt\\my.BAS", "C:\\pt\\my.dir\\prog.BAS"},
      {"C:prog", "BAS", "C:prog.BAS", "C:prog.BAS"},
      {"a.b/c.d/PROG.TXT", "BAS", "a.b/c.d/PROG.BAS", "a.b/c.d/PROG.BAS"},
      // Windows drops a last part's trailing dots and blanks when it opens the name
      {"unix.txt.", "BAS", "unix.txt.BAS", "unix.BAS"},
      {"lfonly.bas.", "BAS", "lfonly.bas.BAS", "lfonly.BAS"},
      {"P.TXT . ", "BAS", "P.TXT .BAS", "P.BAS"},
  };
#ifdef _WIN32
  constexpr bool kWindows = true;
#else
  constexpr bool kWindows = false;
#endif
  for (const Case& c : cases)
    EXPECT_EQ(MakeOutputName(c.input, c.extension), kWindows ? c.on_windows : c.on_posix)
        << c.input;
}

constexpr OverwriteUse kStays{"Overwrite file ", false};
constexpr OverwriteUse kEnds{"Overwrite ", true};

struct Asked {
  OverwriteDecision decision;
  std::string screen;
  char answer;
  size_t keys_left;
};

Asked Ask(const OverwriteUse& use, std::string_view keys, char answer_before = ' ') {
  ScriptedConsole console;
  console.Type(keys);
  OverwriteAnswer answer{answer_before};
  OverwriteDecision decision = ConfirmOverwrite(console, "OUT.BAS", use, answer);
  return {decision, console.Screen(), answer.key, console.KeysLeft()};
}

TEST(ConfirmOverwrite, MissingOutputIsGeneratedWithoutAQuestion) {
  TempDir dir;
  Asked asked = Ask(kEnds, "n", 'y');
  EXPECT_EQ(asked.decision, OverwriteDecision::kGoOn);
  EXPECT_EQ(asked.screen, "Generating OUT.BAS.");
  EXPECT_EQ(asked.keys_left, 1u);
}

TEST(ConfirmOverwrite, OnlyExactLowerCaseAnswersCount) {
  TempDir dir;
  WriteFile("OUT.BAS", "old");
  // Y, N, A, Enter, Esc and a special key whose scan code is no answer are passed over.
  Asked asked = Ask(kStays, std::string("YNA\r\x1b\0\x48y", 8), ' ');
  EXPECT_EQ(asked.decision, OverwriteDecision::kGoOn);
  EXPECT_EQ(asked.screen, "Overwrite file OUT.BAS (y/n/a)?\nOverwriting OUT.BAS.");
  EXPECT_EQ(asked.answer, 'y');

  asked = Ask(kEnds, "y");
  EXPECT_EQ(asked.screen, "Overwrite OUT.BAS (y/n/a)?\nOverwriting OUT.BAS.\n");
}

TEST(ConfirmOverwrite, NoSkipsAndAllHoldsForTheRun) {
  TempDir dir;
  WriteFile("OUT.BAS", "old");
  Asked asked = Ask(kStays, "n");
  EXPECT_EQ(asked.decision, OverwriteDecision::kSkip);
  EXPECT_EQ(asked.screen, "Overwrite file OUT.BAS (y/n/a)?\nFile OUT.BAS skipped.\n");
  // With 'a' taken before, no question at all.
  asked = Ask(kStays, "n", 'a');
  EXPECT_EQ(asked.decision, OverwriteDecision::kGoOn);
  EXPECT_EQ(asked.screen, "Overwriting OUT.BAS.");
  EXPECT_EQ(asked.keys_left, 1u);
}

TEST(ConfirmOverwrite, ScanCodeOfASpecialKeyCanBeTheAnswer) {
  TempDir dir;
  WriteFile("OUT.BAS", "old");
  // Alt-2 arrives as 0 and scan code 121, the code of 'y'.
  Asked asked = Ask(kStays, std::string_view("\x00\x79", 2));
  EXPECT_EQ(asked.answer, 'y');
  EXPECT_EQ(asked.decision, OverwriteDecision::kGoOn);
}

}  // namespace
}  // namespace pc
