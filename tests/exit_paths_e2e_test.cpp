// How the real binaries end when the world around them is hostile: Ctrl-\, signals the shell
// ignores, closed standard streams, writes that block, keys typed ahead for the shell, and
// names that are no plain files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tests/pty_pair.hpp"
#include "tests/pty_run.hpp"
#include "tests/temp_dir.hpp"

namespace pc::testing {
namespace {

const std::string kKolvar = PC_KOLVAR;
const std::string kBrisko = PC_BRISKO;
const std::string kOmblet = PC_OMBLET;
const std::string kVarnel = PC_VARNEL;
const std::string kHarlix = PC_HARLIX;
const std::string kEmpfang = PC_EMPFANG;

// Paths keep the "./" that iterating over "." puts in front, and sorting is needed because
// directory order is unspecified.
std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path());
  std::sort(names.begin(), names.end());
  return names;
}

// The programs run one after another in one directory and on one port, so the checks after the
// loop cover what all the runs together left behind.
TEST(ExitPaths, CtrlBackslashUnwindsLikeSigtermInEveryProgram) {
  TempDir dir;
  PtyPair com1;
  // An in-place conversion that runs for seconds: its temporary file must not stay.
  WriteFile("LONG.BAS", "10 A\n");
  ASSERT_EQ(::truncate("LONG.BAS", 4ll << 30), 0);
  WriteFile("varnel.ini", "1\r\n1200\r\n");
  WriteFile("P.BAS", std::string(100000, 'p'));  // 1200 baud: minutes on the line
  struct Case {
    std::vector<std::string> argv;
    std::string keys;
    std::string wait_for;
  } cases[] = {
      {{kKolvar}, "", "Enter file: "},
      {{kBrisko, "LONG.BAS"}, "y", "Overwriting LONG.BAS."},
      {{kOmblet}, "", "omblet.exe "},
      {{kVarnel, "P.BAS"}, "", "Sending file P.BAS."},
      {{kHarlix}, "", "Which COM Port (1 or 2)? "},
  };
  for (const Case& c : cases) {
    PtyProcess run(c.argv, {"COM1=" + com1.device_name});
    termios before = run.InitialAttributes();
    // Only brisko has a key to send: its output would carry the name of its input, so it asks
    // before it starts.
    if (!c.keys.empty()) {
      ASSERT_TRUE(run.WaitFor("(y/n/a)?")) << run.Output();
      run.Send(c.keys);
    }
    if (c.argv[0] == kOmblet) {  // omblet without arguments ends at once: a waiting run of it
      EXPECT_EQ(run.Wait(), 0);
      continue;
    }
    ASSERT_TRUE(run.WaitFor(c.wait_for)) << run.Output();
    run.Send("\x1c");  // Ctrl-\ .
    EXPECT_EQ(run.Wait(), 128 + SIGQUIT) << c.argv[0];
    EXPECT_TRUE(SameTerminalSettings(run.Attributes(), before)) << c.argv[0];
  }
  EXPECT_TRUE(com1.DeviceSettingsAsBefore());
  EXPECT_EQ(std::filesystem::file_size("LONG.BAS"), 4ull << 30);
  // prglist.txt is the log that kolvar already holds open at its prompt. Any further name would be
  // a leftover, such as brisko's temporary file.
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{"./LONG.BAS", "./P.BAS", "./prglist.txt", "./varnel.ini"}));
}

TEST(ExitPaths, SignalsIgnoredAtStartStayIgnored) {
  TempDir dir;
  WriteFile("A.BAS", "10 END\r\n");
  // An ignored signal stays ignored across exec, while a handler would be reset, so the empty trap
  // reaches kolvar. The exec also puts kolvar in the shell's place, so the signal and the exit
  // code are its own.
  PtyProcess kolvar({"/bin/sh", "-c", "trap '' INT; exec " + kKolvar});
  ASSERT_TRUE(kolvar.WaitFor("Enter file: "));
  kolvar.Send("\x03");
  kolvar.Send("A.BAS\r");
  EXPECT_EQ(kolvar.Wait(), 0);
  EXPECT_NE(kolvar.Output().find("done: 7 bytes on PC-1360"), std::string::npos) << kolvar.Output();

  // nohup: a hangup during a transfer does not end it.
  PtyPair com1;
  std::string program(3000, 'x');
  WriteFile("P.BAS", program);
  PtyProcess varnel({"/bin/sh", "-c", "trap '' HUP; exec " + kVarnel + " P.BAS"},
                    {"COM1=" + com1.device_name});
  // The first bytes show that the transfer is under way, so the hangup cannot arrive before it has
  // begun.
  std::string got = com1.Read(100);
  varnel.Signal(SIGHUP);
  // Read may return more than it was asked for, since it appends whole chunks of up to 512 bytes.
  // If the first call got 512, this one asks for the other 2488.
  got += com1.Read(program.size() - got.size());
  EXPECT_EQ(got, program);
  EXPECT_EQ(varnel.Wait(), 0);
}

TEST(ExitPaths, ClosedStandardStreamsAreNeverTakenByFiles) {
  TempDir dir;
  WriteFile("A.BAS", "10 END\r\n");
  // With descriptor 1 closed, the next file opened would get that number, and screen output would
  // land in it. The exact comparison of prglist.txt below would show such stray text.
  PtyProcess kolvar({"/bin/sh", "-c", "exec " + kKolvar + " A.BAS >&-"});
  EXPECT_EQ(kolvar.Wait(), 0);
  EXPECT_EQ(ReadFile("prglist.txt"), "File: A.BAS, start line: 10, end line: 10, size: 7\r\n");

  std::string big;
  for (int line = 0; line < 100000; ++line) big += "10 A\n";
  WriteFile("BIG.TXT", big);
  // The same with descriptor 0: an input file opened under that number would be mistaken for the
  // keyboard.
  PtyProcess brisko({"/bin/sh", "-c", "exec " + kBrisko + " BIG.TXT <&-"});
  EXPECT_EQ(brisko.Wait(), 0);
  EXPECT_NE(brisko.Output().find("Generating BIG.BAS...........done."), std::string::npos)
      << brisko.Output();
  // Each line of 5 bytes, "10 A" and LF, grows to 6 with CR LF, so 500000 bytes become 600000.
  EXPECT_EQ(std::filesystem::file_size("BIG.BAS"), big.size() * 6 / 5);
}

TEST(ExitPaths, WriteToADeviceThatTakesNothingEndsOnASignal) {
  TempDir dir;
  PtyPair nobody_reads;  // a terminal device whose queue fills and then blocks the writer
  // One megabyte is far more than a terminal queue holds, so the writer is sure to block.
  WriteFile("P.IN", std::string(1 << 20, 'x') + "\n");
  ASSERT_EQ(::symlink(nobody_reads.device_name.c_str(), "P.BAS"), 0);
  PtyProcess brisko({kBrisko, "P.IN"});
  ASSERT_TRUE(brisko.WaitFor("(y/n/a)?"));
  brisko.Send("y");
  ASSERT_TRUE(brisko.WaitFor("Overwriting P.BAS."));
  // Signalled any earlier, brisko could still be between two writes, and the blocked one would go
  // untested.
  brisko.WaitUntilWritesStop();  // blocked in a write
  brisko.Signal(SIGTERM);
  EXPECT_EQ(brisko.Wait(std::chrono::seconds(10)), 128 + SIGTERM);
}

// The shell outlives the program and reads the same terminal, so its read shows which keys were
// left in the queue.
TEST(ExitPaths, KeysTypedAfterTheOneTakenStayForTheShell) {
  TempDir dir;
  WriteFile("A.BAS", "10 END\r\n");
  const std::string then_shell = "; echo READY; read x; echo \"GOT[$x]\"";
  PtyProcess kolvar({"/bin/sh", "-c", kKolvar + then_shell});
  ASSERT_TRUE(kolvar.WaitFor("Enter file: "));
  // Name, Enter and the extra keys go out in one piece, so kolvar must stop reading right at the
  // Enter.
  kolvar.Send("A.BAS\rrest\r");
  ASSERT_TRUE(kolvar.WaitFor("READY"));
  // The CR typed earlier may have been queued untranslated and then ends no line for read, so a LF
  // completes it. For the same reason the check below leaves out the closing bracket.
  kolvar.Send("\n");
  // This is the status of the shell's last echo, not kolvar's.
  EXPECT_EQ(kolvar.Wait(), 0);
  EXPECT_NE(kolvar.Output().find("GOT[rest"), std::string::npos) << kolvar.Output();

  // The key that stops varnel stays too, and so does everything after it.
  WriteFile("P.BAS", "10 END\r\n");
  PtyProcess varnel({"/bin/sh", "-c", kVarnel + " P.BAS" + then_shell},
                    {"COM1=/nonexistent/ttyS9"});
  ASSERT_TRUE(varnel.WaitFor("Waiting for Pocket Computer.\r\n"));
  varnel.Send("qhello\r");
  ASSERT_TRUE(varnel.WaitFor("READY")) << varnel.Output();
  varnel.Send("\n");
  EXPECT_EQ(varnel.Wait(), 0);
  EXPECT_NE(varnel.Output().find("GOT[qhello"), std::string::npos) << varnel.Output();
}

TEST(ExitPaths, HelpAndVersionTouchNothing) {
  TempDir dir;
  for (const std::string& program : {kKolvar, kBrisko, kOmblet, kVarnel, kHarlix, kEmpfang}) {
    std::string name = std::filesystem::path(program).filename();
    std::string output;
    EXPECT_EQ(RunInPty({program, "--help"}, "", &output, {"COM1=/nonexistent/ttyS9"}), 0);
    EXPECT_EQ(output.find("Usage: " + name), 0u) << output;  // no screen cleared first
    EXPECT_NE(output.find("Exit status:"), std::string::npos);
    EXPECT_EQ(RunInPty({program, "--version"}, "", &output), 0);
    EXPECT_EQ(output, name + " (pc1360kit) 1.0.0\r\n");
  }
  EXPECT_TRUE(Entries().empty());  // no log, no settings file
}

TEST(ExitPaths, InputsThatAreNoPlainFilesAreNotFound) {
  TempDir dir;
  // Nobody ever writes to this pipe, so a plain blocking open for reading would hang the run.
  ASSERT_EQ(::mkfifo("PIPE.BAS", 0644), 0);
  ASSERT_EQ(::symlink("/dev/null", "DEV.BAS"), 0);
  std::string output;
  // Process substitution needs bash. It passes a pipe under a /dev/fd/ name whose number varies,
  // so only the start of that name is checked.
  EXPECT_EQ(RunInPty({"/bin/bash", "-c", kKolvar + " <(printf '10 END\\r') PIPE.BAS DEV.BAS"}, "",
                     &output),
            0);
  EXPECT_NE(output.find("File /dev/fd/"), std::string::npos) << output;
  EXPECT_NE(output.find("File PIPE.BAS not found!\r\nFile DEV.BAS not found!"), std::string::npos);
  EXPECT_EQ(ReadFile("prglist.txt"), "");
  EXPECT_EQ(RunInPty({kOmblet, "PIPE.BAS", "DEV.BAS"}, "", &output), 0);
  EXPECT_NE(output.find("File DEV.BAS not found!"), std::string::npos) << output;
  EXPECT_FALSE(Exists("DEV.txt"));
  EXPECT_FALSE(Exists("PIPE.txt"));
  EXPECT_EQ(RunInPty({kVarnel, "PIPE.BAS"}, "", &output, {"COM1=/nonexistent/ttyS9"}), 0);
  EXPECT_NE(output.find("File PIPE.BAS not found!\r\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("fertig."), std::string::npos);
}

}  // namespace
}  // namespace pc::testing
