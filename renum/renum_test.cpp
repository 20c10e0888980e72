#include "renum/renum.hpp"

#include <gtest/gtest.h>

#include "doubles/scripted_console.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::renum {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct Said {
  testing::ToolRun run;
  std::string errors;  // standard error
};

// Capturing starts before the run and ends when the text is fetched, so a call gets the errors of
// its own run alone.
Said RunRenumWith(std::vector<std::string> arguments, std::string_view answers = {}) {
  ::testing::internal::CaptureStderr();
  testing::ToolRun run = testing::RunInProcess(RunRenum, std::move(arguments), answers);
  return {run, ::testing::internal::GetCapturedStderr()};
}

// One line jumps forward and one back, so both numbers and both targets change; the defaults make
// it "10 GOTO 20" and "20 GOTO 10".
constexpr const char* kProgram = "1 GOTO 2\r\n2 GOTO 1\r\n";

// The suite's start, the question before a file is replaced, its answers, and the result.
TEST(Renum, RenumbersInPlaceAfterTheQuestion) {
  TempDir dir;
  WriteFile("A.BAS", kProgram);
  WriteFile("B.BAS", kProgram);
  WriteFile("C.BAS", "10 END\r\n");
  Said said = RunRenumWith({"--step", "5", "A.BAS", "MISSING.BAS", "B.BAS", "C.BAS"}, "yn");
  EXPECT_EQ(said.run.exit_code, 1);  // a name not found: "renum X && varnel X" stops
  EXPECT_EQ(said.run.screen,
            "\frenum --step 5 A.BAS MISSING.BAS B.BAS C.BAS \n"
            "Overwrite file A.BAS (y/n/a)?\n"
            "Overwriting A.BAS.\n"
            "A.BAS: 2 lines renumbered 10-15 by 5; 2 jump targets rewritten\n"
            "File MISSING.BAS not found!\n"
            "Overwrite file B.BAS (y/n/a)?\n"
            "File B.BAS skipped.\n"
            "C.BAS: nothing to renumber\n");
  EXPECT_EQ(ReadFile("A.BAS"), "10 GOTO 15\r\n15 GOTO 10\r\n");
  EXPECT_EQ(ReadFile("B.BAS"), kProgram);
  EXPECT_EQ(ReadFile("C.BAS"), "10 END\r\n");
  EXPECT_EQ(said.errors, "");
}

TEST(Renum, DryRunAsksNothingAndWritesNothing) {
  TempDir dir;
  WriteFile("A.BAS", kProgram);
  Said said = RunRenumWith({"--dry-run", "--start=100", "A.BAS"});
  EXPECT_EQ(said.run.screen,
            "\frenum --dry-run --start=100 A.BAS \n"
            "A.BAS: 2 lines would be renumbered 100-110 by 10; 2 jump targets would be "
            "rewritten\n");
  EXPECT_EQ(ReadFile("A.BAS"), kProgram);
}

// varnel.ini's model= says whose keywords name the targets: on the PC-1350 DELETE is none. A
// model= that names none is said once, after the banner, and the PC-1360 is used.
TEST(Renum, TheModelOfVarnelIni) {
  TempDir dir;
  const std::string program = "1 GOTO 2\r\n2 DELETE 1\r\n";
  WriteFile("A.BAS", program);
  WriteFile("varnel.ini", "1\r\n1200\r\nmodel=1350\r\n");
  Said said = RunRenumWith({"--dry-run", "A.BAS"});
  EXPECT_EQ(said.run.screen,
            "\frenum --dry-run A.BAS \n"
            "A.BAS: 2 lines would be renumbered 10-20 by 10; 1 jump target would be rewritten\n");
  EXPECT_EQ(said.errors, "");
  WriteFile("varnel.ini", "1\r\n1200\r\nmodel=1\r\n");
  said = RunRenumWith({"--dry-run", "A.BAS"});
  EXPECT_EQ(said.run.screen,
            "\frenum --dry-run A.BAS \n"
            "A.BAS: 2 lines would be renumbered 10-20 by 10; 2 jump targets would be rewritten\n");
  EXPECT_EQ(said.errors,
            "varnel.ini line 3: model must be one of 1360, 1350, 2500, 1450, 1475, 1470U, 1360K, "
            "1365 or 1365K\n");
  EXPECT_EQ(ReadFile("A.BAS"), program);
}

// A refused file is left as it is, the reasons on standard error, and the run goes on.
TEST(Renum, ARefusedFileStaysAndTheRunGoesOn) {
  TempDir dir;
  WriteFile("BAD.BAS", "1 GOTO A\r\n");
  WriteFile("A.BAS", kProgram);
  // One "y" is enough, as BAD.BAS is refused before any question.
  Said said = RunRenumWith({"BAD.BAS", "A.BAS"}, "y");
  EXPECT_EQ(said.run.exit_code, 1);
  EXPECT_EQ(ReadFile("BAD.BAS"), "1 GOTO A\r\n");
  EXPECT_EQ(ReadFile("A.BAS"), "10 GOTO 20\r\n20 GOTO 10\r\n");
  EXPECT_EQ(said.errors,
            "BAD.BAS:1: line 1: GOTO A: a computed target: the program counts on its numbers "
            "(--force renumbers it anyway)\n"
            "BAD.BAS: not renumbered\n");
}

// With --lines, the new numbers start at the range's first unless --start says otherwise.
TEST(Renum, TheRangeStartsAtItsFirstNumber) {
  TempDir dir;
  WriteFile("A.BAS", "1 A\r\n3 GOTO 1\r\n9 GOTO 3\r\n20 END\r\n");
  Said said = RunRenumWith({"--lines", "1-9", "--step", "2", "A.BAS"}, "y");
  EXPECT_EQ(ReadFile("A.BAS"), "1 A\r\n3 GOTO 1\r\n5 GOTO 3\r\n20 END\r\n");
  // Now 3 becomes 4 and 5 becomes 14 by the default step of 10, which still fits between 1 and 20;
  // GOTO 3 follows to 4.
  said = RunRenumWith({"--lines=3-5", "--start=4", "A.BAS"}, "y");
  EXPECT_EQ(ReadFile("A.BAS"), "1 A\r\n4 GOTO 1\r\n14 GOTO 4\r\n20 END\r\n");
  EXPECT_EQ(said.run.exit_code, 0);
}

TEST(Renum, ABadOptionIsAUsageErrorBeforeAnything) {
  TempDir dir;
  WriteFile("A.BAS", kProgram);
  // A zero step, a range that runs backwards, a number above 65279, an unknown option, and an
  // option at the end without its value.
  for (std::vector<std::string> arguments : {std::vector<std::string>{"--step", "0", "A.BAS"},
                                             {"--lines", "30-20", "A.BAS"},
                                             {"--start", "70000", "A.BAS"},
                                             {"--frobnicate", "A.BAS"},
                                             {"A.BAS", "--step"}}) {
    Said said = RunRenumWith(arguments);
    EXPECT_EQ(said.run.exit_code, 2) << arguments[0];
    // Not even the form feed that clears the screen has gone out.
    EXPECT_EQ(said.run.screen, "") << arguments[0];
    EXPECT_EQ(said.errors.substr(0, 13), "usage: renum ") << arguments[0];
  }
  EXPECT_EQ(ReadFile("A.BAS"), kProgram);
}

// The notes and reasons quote a statement with its control bytes shown as \xHH (an escape in
// a file must not clear the screen or set the window's title), and after 20 of a kind say how
// many more there were.
TEST(Renum, NotesShowControlBytesAndCountWhatIsLeft) {
  TempDir dir;
  std::string many;
  for (int line = 1; line <= 25; ++line) many += std::to_string(line) + " GOTO A\r\n";
  WriteFile("MANY.BAS", many);
  WriteFile("ESC.BAS", "1 GOTO 99\x1B[2J\r\n2 IF A THEN 1 ELSE 2\x1B]0;x\x07\r\n");
  Said said = RunRenumWith({"MANY.BAS", "ESC.BAS"});
  EXPECT_EQ(said.run.exit_code, 1);
  EXPECT_NE(said.errors.find("MANY.BAS:20: line 20: GOTO A: a computed target"), std::string::npos)
      << said.errors;
  EXPECT_EQ(said.errors.find("MANY.BAS:21:"), std::string::npos) << said.errors;
  EXPECT_NE(said.errors.find("MANY.BAS: 5 more reasons\nMANY.BAS: not renumbered\n"),
            std::string::npos)
      << said.errors;
  EXPECT_NE(said.errors.find("ESC.BAS:1: line 1: GOTO 99\\x1B[2J: a computed target"),
            std::string::npos)
      << said.errors;
  EXPECT_NE(said.errors.find("ESC.BAS:2: line 2: THEN 1 ELSE 2\\x1B]0;x\\x07: ELSE stands"),
            std::string::npos)
      << said.errors;
  said = RunRenumWith({"--force", "--dry-run", "MANY.BAS", "ESC.BAS"});
  EXPECT_NE(said.errors.find("MANY.BAS: 5 more notes\n"), std::string::npos) << said.errors;
  EXPECT_NE(said.errors.find("ESC.BAS:1: line 1: GOTO 99\\x1B[2J: a computed target, left as it "
                             "is (--force)"),
            std::string::npos)
      << said.errors;
  EXPECT_EQ(said.errors.find('\x1B'), std::string::npos) << said.errors;
  EXPECT_EQ(said.errors.find('\x07'), std::string::npos) << said.errors;
}

// "--" ends the options: what follows is a file's name, also one that starts with "--".
TEST(Renum, DoubleDashEndsTheOptions) {
  TempDir dir;
  WriteFile("--force", kProgram);
  WriteFile("A.BAS", kProgram);
  Said said = RunRenumWith({"--step", "5", "--", "--force", "A.BAS"}, "a");
  EXPECT_EQ(said.run.exit_code, 0) << said.errors;
  EXPECT_EQ(ReadFile("--force"), "10 GOTO 15\r\n15 GOTO 10\r\n");
  EXPECT_EQ(ReadFile("A.BAS"), "10 GOTO 15\r\n15 GOTO 10\r\n");
}

// A name the program made from a wildcard (Windows, where cmd expands none) is a file's name,
// never an option, whatever it starts with.
TEST(Renum, NamesFromAWildcardAreNeverOptions) {
  TempDir dir;
  WriteFile("--force", kProgram);
  WriteFile("--x.BAS", "1 GOTO A\r\n");
  testing::ScriptedConsole console;
  console.Answer("a");
  Tool tool{console, {"--force", "--x.BAS"}, {true, true}};
  ::testing::internal::CaptureStderr();
  const int exit_code = GuardedRun(console, [&] { return RunRenum(tool); });
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(exit_code, 1);  // --x.BAS has a computed target, and --force is no option
  EXPECT_EQ(ReadFile("--force"), "10 GOTO 20\r\n20 GOTO 10\r\n");
  EXPECT_NE(said.find("--x.BAS:1: line 1: GOTO A: a computed target"), std::string::npos) << said;
}

TEST(Renum, WithoutNamesItAsksForOne) {
  TempDir dir;
  WriteFile("A.BAS", kProgram);
  // The \r ends the typed name; the "a" then answers the question.
  Said said = RunRenumWith({}, "A.BAS\ra");
  EXPECT_EQ(said.run.screen,
            "\frenum Enter file: A.BAS\n"
            "Overwrite file A.BAS (y/n/a)?\n"
            "Overwriting A.BAS.\n"
            "A.BAS: 2 lines renumbered 10-20 by 10; 2 jump targets rewritten\n");
  said = RunRenumWith({}, "\r");
  EXPECT_EQ(said.run.screen, "\frenum Enter file: ");  // an empty name ends the run
  EXPECT_EQ(said.run.exit_code, 0);
}

}  // namespace
}  // namespace pc::renum
