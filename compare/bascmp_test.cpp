// bascmp on pairs of small files: the same program however each file writes it, and each way
// two programs differ, as one table; then the round trip through the simulated pocket computer.
#include "compare/bascmp.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "doubles/pocket_computer.hpp"
#include "doubles/scripted_console.hpp"
#include "receiver/empfang.hpp"
#include "sender/varnel.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::bascmp {
namespace {

using testing::TempDir;
using testing::WriteFile;

// One run's outcome. Standard error is captured apart from the ToolRun, because bascmp says its
// trouble there and not on the console.
struct Said {
  testing::ToolRun run;
  std::string errors;  // standard error
};

// Runs bascmp inside the test process. GetCapturedStderr also ends the capture, which must happen
// before the next one starts, so a test may call this repeatedly.
Said RunBascmpWith(std::vector<std::string> arguments) {
  ::testing::internal::CaptureStderr();
  testing::ToolRun run = testing::RunInProcess(RunBascmp, std::move(arguments));
  return {run, ::testing::internal::GetCapturedStderr()};
}

// The screen text for two equal programs on the PC-1360. Only the line count has a singular: a
// stored line has its number, its length and a CR, so no program takes 1 byte.
std::string Same(int lines, int bytes) {
  return "A.BAS and B.BAS hold the same program for the PC-1360 (" + std::to_string(lines) +
         (lines == 1 ? " line" : " lines") + ", stored in " + std::to_string(bytes) + " bytes)\n";
}

// The byte counts follow the stored form: three bytes of number and length, the body, and a CR. So
// 10 A=1 takes 3 + 3 + 1 = 7 bytes, and two such lines take 14. In the first row PRINT and GOTO
// take two bytes each and the target 10 takes three: 3 + 2 + 4 + 1 + 2 + 3 + 1 = 16.
TEST(Bascmp, TheSameProgramHoweverWrittenAndEachWayTwoDiffer) {
  // 25 lines, each differing from its partner in many_b by the variable's name: five more than
  // bascmp lists.
  const std::string many_a = [] {
    std::string text;
    for (int n = 1; n <= 25; ++n) text += std::to_string(n) + " A=" + std::to_string(n) + "\r";
    return text;
  }();
  const std::string many_b = [] {
    std::string text;
    for (int n = 1; n <= 25; ++n) text += std::to_string(n) + " B=" + std::to_string(n) + "\r";
    return text;
  }();
  // Two rows hinge on look-alike characters: HELL0 ends in a zero, and 2O is a 2 and the letter O,
  // so it is no line number. In the row with the duplicate, 30 is stored and then deleted, which
  // leaves two lines.
  struct Case {
    const char* what;
    std::string first, second;
    std::string settings;  // varnel.ini; empty: none
    std::string screen;
    std::string errors = "";
    int exit_code = 0;
  } cases[] = {
      {"formatting alone", "10 P.\"HI\":G.10\r\n", "10   PRINT \"HI\" : GOTO 10\r\n", "",
       Same(1, 16)},
      {"a keyword in lower case, with kolvar's note", "10 print a\r", "10 PRINT A\r", "",
       Same(1, 7),
       "A.BAS:1: line 10: print: not counted as a keyword by the size rule; the PC-1360 is "
       "believed to take it as PRINT (not confirmed)\n"},
      {"CR and CR LF, LF", "10 A=1\r20 B=2\r", "10 A=1\r\n20 B=2\n", "", Same(2, 14)},
      {"lines out of order", "20 B=2\r10 A=1\r", "10 A=1\r20 B=2\r", "", Same(2, 14)},
      {"a later duplicate holds; a number alone deletes", "10 A=1\r20 B=2\r10 A=3\r30 C\r30\r",
       "10 A=3\r20 B=2\r", "", Same(2, 14)},
      {"a byte order mark, and nothing from a Ctrl-Z on",
       "\xEF\xBB\xBF"
       "10 A=1\r\x1A"
       "20 B=2\r",
       "10 A=1\r", "", Same(1, 7)},
      {"a string changed", "10 PRINT \"HELLO\"\r20 END\r", "10 PRINT \"HELL0\"\r20 END\r", "",
       "line 10 differs:\n"
       "  A.BAS: 10 PRINT \"HELLO\"\n"
       "  B.BAS: 10 PRINT \"HELL0\"\n"
       "A.BAS and B.BAS differ in 1 of the 2 line numbers either holds\n",
       "", 1},
      {"a target changed", "10 GOTO 20\r20 END\r", "10 GOTO 2O\r20 END\r", "",
       "line 10 differs:\n"
       "  A.BAS: 10 GOTO 20\n"
       "  B.BAS: 10 GOTO 2O\n"
       "A.BAS and B.BAS differ in 1 of the 2 line numbers either holds\n",
       "", 1},
      {"a line only in one file", "10 A=1\r", "10 A=1\r15 B\r", "",
       "line 15: only in B.BAS\n"
       "A.BAS and B.BAS differ in 1 of the 2 line numbers either holds\n",
       "", 1},
      {"a character and its placeholder, with charset=utf8", "10 PRINT \"\xCF\x80\"\r",
       "10 PRINT \"[PI]\"\r", "1\r\n1200\r\ncharset=utf8\r\n", Same(1, 9)},
      {"the same bytes without a charset", "10 PRINT \"\xCF\x80\"\r", "10 PRINT \"[PI]\"\r", "",
       "line 10 differs:\n"
       "  A.BAS: 10 PRINT \"\xCF\x80\"\n"
       "  B.BAS: 10 PRINT \"[PI]\"\n"
       "A.BAS and B.BAS differ in 1 of the 1 line number either holds\n",
       "", 1},
      {"lines the machine refuses are named, and hold nothing", "10 A\r0 B\rPRINT C\r", "10 A\r",
       "", Same(1, 5),
       "A.BAS:2: line 0: the PC-1360 takes line numbers 1 to 65279\n"
       "A.BAS:3: no line number: the PC-1360 stores only numbered lines\n"},
      {"control bytes of a line are shown as escapes", "10 PRINT \"\x1B[2J\"\r", "10 END\r", "",
       "line 10 differs:\n"
       "  A.BAS: 10 PRINT \"\\x1B[2J\"\n"
       "  B.BAS: 10 END\n"
       "A.BAS and B.BAS differ in 1 of the 1 line number either holds\n",
       "", 1},
      {"at most 20 lines, then how many more", many_a, many_b, "",
       [] {
         std::string screen;
         for (int n = 1; n <= 20; ++n)
           screen += "line " + std::to_string(n) + " differs:\n  A.BAS: " + std::to_string(n) +
                     " A=" + std::to_string(n) + "\n  B.BAS: " + std::to_string(n) +
                     " B=" + std::to_string(n) + "\n";
         return screen +
                "5 more line numbers differ\n"
                "A.BAS and B.BAS differ in 25 of the 25 line numbers either holds\n";
       }(),
       "", 1},
      {"the model of varnel.ini: on the PC-1350 ARUN is A RUN", "10 ARUN\r", "10 A RUN\r",
       "1\r\n1200\r\nmodel=1350\r\n",
       "A.BAS and B.BAS hold the same program for the PC-1350 (1 line, stored in 6 bytes)\n"},
  };
  for (const Case& c : cases) {
    // A directory for each row: a varnel.ini left by the row before would change the model or the
    // charset.
    TempDir dir;
    WriteFile("A.BAS", c.first);
    WriteFile("B.BAS", c.second);
    if (!c.settings.empty()) WriteFile("varnel.ini", c.settings);
    Said said = RunBascmpWith({"A.BAS", "B.BAS"});
    EXPECT_EQ(said.run.screen, c.screen) << c.what;
    EXPECT_EQ(said.errors, c.errors) << c.what;
    EXPECT_EQ(said.run.exit_code, c.exit_code) << c.what;
    // --quiet: the exit code alone.
    Said quiet = RunBascmpWith({"--quiet", "A.BAS", "B.BAS"});
    EXPECT_EQ(quiet.run.screen, "") << c.what;
    EXPECT_EQ(quiet.errors, "") << c.what;
    EXPECT_EQ(quiet.run.exit_code, c.exit_code) << c.what;
    // Neither file is written, and nothing is made beside them.
    EXPECT_EQ(testing::ReadFile("A.BAS"), c.first) << c.what;
    EXPECT_EQ(testing::ReadFile("B.BAS"), c.second) << c.what;
    // Fails too if bascmp makes a varnel.ini where the row gave none.
    EXPECT_EQ(testing::Exists("varnel.ini"), !c.settings.empty()) << c.what;
  }
}

// Trouble is exit code 2, said on standard error, also with --quiet: a bad option, a number of
// names other than two, a name that is no readable file.
TEST(Bascmp, ABadOptionOrAFileThatCannotBeReadIsExitCode2) {
  TempDir dir;
  WriteFile("A.BAS", "10 END\r");
  std::filesystem::create_directory("DIR.BAS");
  const std::string usage = "usage: bascmp [--quiet] [--] FIRST.BAS SECOND.BAS\n";
  // The --fast row has two good names, so only the unknown option can fail it. In the --quiet row
  // the missing name comes first and ends the run before A.BAS is opened.
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
  } cases[] = {
      {{"A.BAS"}, usage},
      {{"A.BAS", "A.BAS", "A.BAS"}, usage},
      {{"--fast", "A.BAS", "A.BAS"}, usage},
      {{"A.BAS", "MISSING.BAS"}, "MISSING.BAS: not found\n"},
      {{"--quiet", "MISSING.BAS", "A.BAS"}, "MISSING.BAS: not found\n"},
      {{"A.BAS", "DIR.BAS"}, "DIR.BAS: not a plain file\n"},
  };
  for (const Case& c : cases) {
    Said said = RunBascmpWith(c.arguments);
    EXPECT_EQ(said.run.exit_code, 2) << c.arguments.back();
    EXPECT_EQ(said.errors, c.errors) << c.arguments.back();
    EXPECT_EQ(said.run.screen, "") << c.arguments.back();
  }
  // After "--" a name may start with "--".
  WriteFile("--x.BAS", "10 END\r");
  // Without the leading "--" the name --x.BAS would count as an unknown option and give 2. Both
  // files hold 10 END, hence 0.
  Said said = RunBascmpWith({"--", "--x.BAS", "A.BAS"});
  EXPECT_EQ(said.run.exit_code, 0) << said.errors;
}

// The round trip a user makes: the program sent with varnel to the pocket computer, which
// stores it (abbreviations, lower case, its own blanks, a line given twice, lines out of
// order) and sends it back as its listing, saved with empfang; bascmp finds the same program,
// and names the one line where a character changed on the way.
TEST(Bascmp, TheRoundTripThroughThePocketComputer) {
  TempDir dir;
  const std::string game =
      "10 REM GUESS\r\n"
      "20 N=INT (RND 100)+1:G=0\r\n"
      "40 IF A<N P.\"HIGHER\":GOTO 30\r\n"
      "30 input \"GUESS\";A:G=G+1\r\n"
      "50 IF A>N PRINT \"LOWER\":G.30\r\n"
      "60 PRINT \"IN \";G;\" GUESSES\":END\r\n"
      "60 PRINT \"IN \";G;\" TRIES\":END\r\n";
  WriteFile("GAME.BAS", game);
  // Only kStoringProgram makes the simulated computer keep the lines it takes; in another mode the
  // listing would hold no lines.
  testing::SerialRig rig(serial::PocketMode::kStoringProgram);
  rig.com1.SetStoreTime(std::chrono::milliseconds(20));
  rig.Run(varnel::RunVarnel, {"GAME.BAS"});
  rig.clock.Advance(std::chrono::seconds(1));  // the last byte reaches it
  rig.com1.GetModemLines();
  // Ends the test here if a byte went astray, as the listing below is built from the bytes taken.
  // Received() holds them raw, LFs included.
  ASSERT_EQ(rig.com1.Received(), game);
  // Must come before empfang runs, so that there is a listing to save. Its closing Ctrl-Z is not
  // part of the text expected in BACK.BAS.
  rig.com1.SendListing();
  rig.console.ClearCapture();
  rig.Run(empfang::RunEmpfang, {"BACK.BAS"});
  const std::string back = testing::ReadFile("BACK.BAS");
  // Spelled as ListingOf writes it: a CR alone ends each line, and a blank follows each keyword,
  // hence the one after the last END.
  EXPECT_EQ(back,
            "10 REM GUESS\r"
            "20 N=INT (RND 100)+1:G=0\r"
            "30 INPUT \"GUESS\";A:G=G+1\r"
            "40 IF A<N PRINT \"HIGHER\":GOTO 30\r"
            "50 IF A>N PRINT \"LOWER\":GOTO 30\r"
            "60 PRINT \"IN \";G;\" TRIES\":END \r");
  Said said = RunBascmpWith({"GAME.BAS", "BACK.BAS"});
  EXPECT_EQ(said.run.screen,
            "GAME.BAS and BACK.BAS hold the same program for the PC-1360 (6 lines, stored in "
            "127 bytes)\n");
  EXPECT_EQ(said.run.exit_code, 0);
  // The 4 is the line's place in GAME.BAS, the 30 its program number.
  EXPECT_EQ(said.errors,
            "GAME.BAS:4: line 30: input: not counted as a keyword by the size rule; the PC-1360 "
            "is believed to take it as INPUT (not confirmed)\n");
  // One character changed on the way.
  std::string damaged = back;
  damaged[damaged.find("LOWER") + 1] = '0';
  WriteFile("BACK.BAS", damaged);
  said = RunBascmpWith({"GAME.BAS", "BACK.BAS"});
  // Each line is shown as its own file writes it, so G.30 stands against GOTO 30 although only
  // L0WER makes the stored lines differ.
  EXPECT_EQ(said.run.screen,
            "line 50 differs:\n"
            "  GAME.BAS: 50 IF A>N PRINT \"LOWER\":G.30\n"
            "  BACK.BAS: 50 IF A>N PRINT \"L0WER\":GOTO 30\n"
            "GAME.BAS and BACK.BAS differ in 1 of the 6 line numbers either holds\n");
  EXPECT_EQ(said.run.exit_code, 1);
}

}  // namespace
}  // namespace pc::bascmp
