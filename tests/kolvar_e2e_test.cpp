// The real kolvar binary in a pseudo-terminal: screen clearing, raw keys, Ctrl-C, exit codes
// and access rights that only a real process shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>

#include "tests/pty_run.hpp"
#include "tests/temp_dir.hpp"

namespace pc::testing {
namespace {

const std::string kKolvar = PC_KOLVAR;

TEST(KolvarBinary, ScansTheShippedExamples) {
  TempDir dir;
  std::string output;
  int code =
      RunInPty({kKolvar, std::string(PC_EXAMPLES_DIR) + "/DICE.BAS", "MISSING.BAS"}, "", &output);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output.substr(0, 7), "\x1b[H\x1b[2J");
  EXPECT_NE(output.find("done: 183 bytes on PC-1360; 11 commands were detected!\r\n"),
            std::string::npos);
  EXPECT_NE(output.find("File MISSING.BAS not found!\r\n"), std::string::npos);
  EXPECT_EQ(ReadFile("prglist.txt").find("File: "), 0u);
}

// On a terminal the notes on standard error stand where they belong: after each file's
// result line and before the empty line that ends its block.
TEST(KolvarBinary, NotesStandBetweenTheResultAndTheEmptyLine) {
  TempDir dir;
  WriteFile("A.BAS", "10 GOTO 20\r\n");
  WriteFile("B.BAS", "10 END\r\n");
  std::string output;
  EXPECT_EQ(RunInPty({kKolvar, "A.BAS", "B.BAS"}, "", &output), 0);
  EXPECT_NE(output.find("commands were detected!\r\n"
                        "A.BAS:1: line 10: GOTO 20: there is no line 20\r\n"
                        "A.BAS: stored in 9 bytes: fits every card (2 KB card: 405 bytes left)\r\n"
                        "\r\n"
                        "B.BAS\r\n"),
            std::string::npos)
      << output;
  EXPECT_NE(
      output.find("B.BAS: stored in 6 bytes: fits every card (2 KB card: 408 bytes left)\r\n\r\n"),
      std::string::npos)
      << output;
}

TEST(KolvarBinary, ANameWithBlanksIsOneArgument) {
  TempDir dir;
  WriteFile("My Prog.bas", "10 END\r\n");
  std::string output;
  EXPECT_EQ(RunInPty({kKolvar, "My Prog.bas", ""}, "", &output), 0);
  EXPECT_NE(output.find("Kolvar My Prog.bas \r\n"), std::string::npos) << output;
  EXPECT_EQ(ReadFile("prglist.txt"),
            "File: My Prog.bas, start line: 10, end line: 10, size: 7\r\n");
}

// A file that is there but fails the probe is "not found" on the screen, as always; standard
// error says why. Run as another user than root, for whom the rights apply.
TEST(KolvarBinary, AFileThatIsThereButRefusedSaysWhyBesideNotFound) {
  TempDir dir;
  ::chmod(dir.Path().c_str(), 0777);
  WriteFile("RO.BAS", "10 END\r\n");
  ::chmod("RO.BAS", 0444);
  WriteFile("THEIRS.BAS", "10 END\r\n");
  ::chmod("THEIRS.BAS", 0600);
  bool root = ::geteuid() == 0;  // only root can make a file that is another user's
  std::string output;
  EXPECT_EQ(RunInPty({kKolvar, "RO.BAS", "THEIRS.BAS", "MISSING.BAS"}, "", &output, {},
                     /*as_unprivileged=*/true),
            0);
  EXPECT_NE(output.find("File RO.BAS not found!\r\n"), std::string::npos) << output;
  EXPECT_NE(output.find("RO.BAS is read-only\r\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("MISSING.BAS is"), std::string::npos) << output;
  EXPECT_EQ(output.find("MISSING.BAS:"), std::string::npos) << output;
  if (root) {
    EXPECT_NE(output.find("File THEIRS.BAS not found!\r\n"), std::string::npos) << output;
    EXPECT_NE(output.find("THEIRS.BAS: permission denied\r\n"), std::string::npos) << output;
  }
}

TEST(KolvarBinary, RunsAtTheSameTimeKeepEachOthersLogLines) {
  TempDir dir;
  WriteFile("A.BAS", "10 END\r\n");
  // One kolvar waits at its prompt with the log open while another one finishes.
  PtyProcess waiting({kKolvar});
  ASSERT_TRUE(waiting.WaitFor("Enter file: "));
  std::string output;
  EXPECT_EQ(RunInPty({kKolvar, "A.BAS"}, "", &output), 0);
  waiting.Send("A.BAS\r");
  EXPECT_EQ(waiting.Wait(), 0);
  // Four started together on programs that take a while.
  for (const char* name : {"B1.BAS", "B2.BAS", "B3.BAS", "B4.BAS"}) {
    WriteFile(name, "10 END\r\n");
    ASSERT_EQ(::truncate(name, 64 << 20), 0);
  }
  std::vector<std::unique_ptr<PtyProcess>> runs;
  for (const char* name : {"B1.BAS", "B2.BAS", "B3.BAS", "B4.BAS"})
    runs.push_back(std::make_unique<PtyProcess>(std::vector<std::string>{kKolvar, name}));
  for (auto& run : runs) EXPECT_EQ(run->Wait(std::chrono::seconds(60)), 0);
  std::string log = ReadFile("prglist.txt");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6) << log;
  for (const char* name : {"B1.BAS", "B2.BAS", "B3.BAS", "B4.BAS"})
    EXPECT_NE(log.find(std::string("File: ") + name + ", "), std::string::npos) << log;
}

TEST(KolvarBinary, TypedNameWithBackspaceAndSpecialKeys) {
  TempDir dir;
  WriteFile("A B.BAS", "10 END\r\n");
  PtyProcess kolvar({kKolvar});
  // Keys typed before the program owns the terminal would meet the line discipline instead.
  ASSERT_TRUE(kolvar.WaitFor("Enter file: "));
  // "A X", Backspace (DEL), an arrow key (ignored), then "B.BAS" and Enter.
  kolvar.Send("A X\x7f\x1b[AB.BAS\r");
  EXPECT_EQ(kolvar.Wait(), 0);
  const std::string& output = kolvar.Output();
  EXPECT_NE(output.find("Kolvar Enter file: A X\b \bB.BAS\r\nA B.BAS\r\n"), std::string::npos)
      << output;
}

TEST(KolvarBinary, CtrlCAtThePromptRestoresTheTerminal) {
  TempDir dir;
  PtyProcess kolvar({kKolvar});
  termios before = kolvar.InitialAttributes();
  ASSERT_TRUE(kolvar.WaitFor("Enter file: "));
  termios during = kolvar.Attributes();
  EXPECT_EQ(during.c_lflag & ICANON, 0u);
  EXPECT_EQ(during.c_lflag & ECHO, 0u);
  kolvar.Send("\x03");
  EXPECT_EQ(kolvar.Wait(), 255);
  EXPECT_NE(kolvar.Output().find("Enter file: ^C\r\n"), std::string::npos);
  termios after = kolvar.Attributes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST(KolvarBinary, CtrlCDuringALongScan) {
  TempDir dir;
  // A sparse program of 64 GB: the scan runs far longer than the test waits.
  WriteFile("LONG.BAS", "10 PRINT A\r\n");
  ASSERT_EQ(::truncate("LONG.BAS", 64ll << 30), 0);
  PtyProcess kolvar({kKolvar, "LONG.BAS"});
  ASSERT_TRUE(kolvar.WaitFor("Kolvar LONG.BAS \r\n"));
  kolvar.Send("\x03");
  EXPECT_EQ(kolvar.Wait(), 255);
  EXPECT_NE(kolvar.Output().find("^C\r\n"), std::string::npos);
}

TEST(KolvarBinary, SigtermEndsWith143) {
  TempDir dir;
  PtyProcess kolvar({kKolvar});
  ASSERT_TRUE(kolvar.WaitFor("Enter file: "));
  kolvar.Signal(SIGTERM);
  EXPECT_EQ(kolvar.Wait(), 128 + SIGTERM);
}

// Root may write a read-only file, so these run as an unprivileged user.
TEST(KolvarBinary, ReadOnlyLogAndReadOnlyInput) {
  TempDir dir;
  ::chmod(dir.Path().c_str(), 0777);
  WriteFile("prglist.txt", "kept\r\n");
  WriteFile("RO.BAS", "10 END\r\n");
  ::chmod("RO.BAS", 0444);
  ::chmod("prglist.txt", 0444);
  std::string output;
  int code = RunInPty({kKolvar, "RO.BAS"}, "", &output, {}, /*as_unprivileged=*/true);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(output.substr(7, 21), "Runtime error 005 at ") << output;
  EXPECT_EQ(ReadFile("prglist.txt"), "kept\r\n");

  ::chmod("prglist.txt", 0666);
  code = RunInPty({kKolvar, "RO.BAS"}, "", &output, {}, true);
  EXPECT_EQ(code, 0);
  EXPECT_NE(output.find("File RO.BAS not found!"), std::string::npos) << output;
}

}  // namespace
}  // namespace pc::testing
