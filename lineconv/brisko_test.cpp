#include "lineconv/brisko.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "doubles/scripted_console.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::brisko {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;
using testing::WriteFile;

testing::ToolRun RunBriskoWith(std::vector<std::string> arguments, std::string_view answers = {}) {
  return testing::RunInProcess(RunBrisko, std::move(arguments), answers);
}

TEST(Brisko, ConvertsEachKindIntoItsCopy) {
  TempDir dir;
  WriteFile("DOS.TXT.IN", "10 A\r\n20 B\r\n");
  WriteFile("MAC.IN", "10 A\r20 B\r");
  WriteFile("UNIX.IN", "10 A\n20 B\n");
  testing::ToolRun run = RunBriskoWith({"DOS.TXT.IN", "MAC.IN", "UNIX.IN"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.screen,
            "\fbrisko.exe DOS.TXT.IN MAC.IN UNIX.IN \n"
            "Generating DOS.TXT.TXT.......done.\n"
            "Generating MAC.BAS...........done.\n"
            "Generating UNIX.BAS...........done.\n");
  EXPECT_EQ(ReadFile("DOS.TXT.TXT"), "10 A\r20 B\r");
  EXPECT_EQ(ReadFile("MAC.BAS"), "10 A\r\n20 B\r\n");
  EXPECT_EQ(ReadFile("UNIX.BAS"), "10 A\r\n20 B\r\n");
}

TEST(Brisko, NothingToConvertMakesNoOutput) {
  TempDir dir;
  WriteFile("FLAT.X", "10 PRINT A");
  WriteFile("LAST.X", "10 PRINT A\r");
  testing::ToolRun run = RunBriskoWith({}, "FLAT.X\r");
  EXPECT_EQ(run.screen,
            "\fbrisko.exe Enter a file (maybe with path): FLAT.X\n"
            "There was nothing to convert in FLAT.X!\n");
  run = RunBriskoWith({"LAST.X"});
  EXPECT_NE(run.screen.find("There was nothing to convert in LAST.X!\n"), std::string::npos);
  EXPECT_FALSE(Exists("FLAT.BAS"));
  EXPECT_FALSE(Exists("LAST.BAS"));
}

TEST(Brisko, EmptyTypedNameAndMissingFiles) {
  TempDir dir;
  testing::ToolRun run = RunBriskoWith({}, "\r");
  EXPECT_EQ(run.screen, "\fbrisko.exe Enter a file (maybe with path): \nFile  was not found!\n");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Brisko, EmptyInputStopsWithError100) {
  TempDir dir;
  WriteFile("EMPTY.TXT", "");
  WriteFile("NEXT.TXT", "A\n");
  testing::ToolRun run = RunBriskoWith({"EMPTY.TXT", "NEXT.TXT"});
  EXPECT_EQ(run.exit_code, 100);
  EXPECT_NE(run.screen.find(" \nRuntime error 100 at "), std::string::npos) << run.screen;
  EXPECT_FALSE(Exists("NEXT.BAS"));
}

TEST(Brisko, OverwritingLayoutsAndAnswers) {
  TempDir dir;
  WriteFile("P.IN", "A\rB\r");
  WriteFile("Q.IN", "A\r\nB\r\n");
  WriteFile("P.BAS", "old");
  WriteFile("Q.TXT", "old");
  // y for the BAS copy: dots on the announcement's line; y for the TXT copy: on the next.
  testing::ToolRun run = RunBriskoWith({"P.IN", "Q.IN"}, "yy");
  EXPECT_EQ(run.screen,
            "\fbrisko.exe P.IN Q.IN \n"
            "Overwrite file P.BAS (y/n/a)?\n"
            "Overwriting P.BAS.....done.\n"
            "Overwrite file Q.TXT (y/n/a)?\n"
            "Overwriting Q.TXT.\n"
            "......done.\n");
  EXPECT_EQ(ReadFile("P.BAS"), "A\r\nB\r\n");

  // n leaves the old copy untouched; a answers for every later file of the run.
  WriteFile("P.BAS", "old");
  run = RunBriskoWith({"P.IN", "Q.IN", "P.IN"}, "nXa");
  EXPECT_EQ(run.screen,
            "\fbrisko.exe P.IN Q.IN P.IN \n"
            "Overwrite file P.BAS (y/n/a)?\n"
            "File P.BAS skipped.\n"
            "Overwrite file Q.TXT (y/n/a)?\n"
            "Overwriting Q.TXT.\n"
            "......done.\n"
            "Overwriting P.BAS.....done.\n");
}

TEST(Brisko, SkippedFileKeepsItsOldCopyByteForByte) {
  TempDir dir;
  WriteFile("P.IN", "A\rB\r");
  WriteFile("P.BAS", std::string("old\0copy", 8));
  RunBriskoWith({"P.IN"}, "n");
  EXPECT_EQ(ReadFile("P.BAS"), std::string("old\0copy", 8));
}

TEST(Brisko, KeyDuringConversionStopsItAndTheKeyAnswersTheNextQuestion) {
  TempDir dir;
  std::string big = "A\r";
  big += std::string(200000, 'x');
  WriteFile("BIG.IN", big);
  WriteFile("P.IN", "\nB\n");  // an LF first decides before any key is looked at
  WriteFile("P.BAS", "old");
  ScriptedConsole console;
  int looks = 0;
  // The key comes while the first byte of the big file is being converted (the first look
  // is detection's, after its first byte).
  console.on_keyboard_look = [&] {
    if (++looks == 2) console.PressKey('a');
  };
  Tool tool{console, {"BIG.IN", "P.IN"}};
  EXPECT_EQ(GuardedRun(console, [&] { return RunBrisko(tool); }), 0);
  EXPECT_EQ(ReadFile("BIG.BAS"), "A");
  EXPECT_NE(console.Screen().find("Generating BIG.BAS.done.\n"), std::string::npos);
  // The waiting key is the answer to the next question.
  EXPECT_NE(console.Screen().find("Overwrite file P.BAS (y/n/a)?\nOverwriting P.BAS....done.\n"),
            std::string::npos)
      << console.Screen();
}

TEST(Brisko, InputThatShrinksDuringTheConversionStopsWithError100) {
  TempDir dir;
  WriteFile("BIG.IN", "A\r" + std::string(300000, 'x'));
  ScriptedConsole console;
  int looks = 0;
  // Another program cuts the file while the conversion has read only its first block (two
  // dots of it).
  console.on_keyboard_look = [&] {
    if (++looks == 2) {
      std::filesystem::resize_file("BIG.IN", 10);
    }
  };
  Tool tool{console, {"BIG.IN"}};
  EXPECT_EQ(GuardedRun(console, [&] { return RunBrisko(tool); }), 100);
  EXPECT_NE(console.Screen().find("Generating BIG.BAS...Runtime error 100 at "), std::string::npos)
      << console.Screen();
}

}  // namespace
}  // namespace pc::brisko
