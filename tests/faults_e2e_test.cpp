// Faults, signals and odd names against the real binaries: a full disk, a directory where
// the output should go, Ctrl-C and termination signals in the long loops, Ctrl-Z and fg,
// closed input at a question, and very large inputs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/pty_run.hpp"
#include "tests/temp_dir.hpp"

namespace pc::testing {
namespace {

const std::string kKolvar = PC_KOLVAR;
const std::string kBrisko = PC_BRISKO;
const std::string kOmblet = PC_OMBLET;

uint64_t FreeBytesHere() {
  struct statvfs info {};
  if (::statvfs(".", &info) != 0) return 0;
  return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

// A sparse file: a few real bytes, then zeros up to size.
void MakeSparse(const std::string& name, std::string_view head, off_t size) {
  WriteFile(name, head);
  ASSERT_EQ(::truncate(name.c_str(), size), 0);
}

TEST(Faults, FullDiskGives101AndKeepsTheInput) {
  TempDir dir;
  WriteFile("p.in", "10 A\r\n20 B\r\n");
  ASSERT_EQ(::symlink("/dev/full", "p.TXT"), 0);
  ASSERT_EQ(::symlink("/dev/full", "p.txt"), 0);
  // /dev/full can be opened for writing, so it counts as an existing copy: answered y.
  for (const std::string& program : {kBrisko, kOmblet}) {
    PtyProcess run({program, "p.in"});
    ASSERT_TRUE(run.WaitFor("(y/n/a)?"));
    run.Send("y");
    EXPECT_EQ(run.Wait(), 101) << program;
    EXPECT_NE(run.Output().find("Runtime error 101 at "), std::string::npos) << run.Output();
    EXPECT_EQ(ReadFile("p.in"), "10 A\r\n20 B\r\n");
  }
  std::string output;
  ASSERT_EQ(::symlink("/dev/full", "prglist.txt"), 0);
  EXPECT_EQ(RunInPty({kKolvar, "p.in"}, "", &output), 101);
}

TEST(Faults, OutputNameThatIsADirectory) {
  TempDir dir;
  WriteFile("p.in", "A\rB\r");
  ::mkdir("p.BAS", 0755);
  std::string output;
  EXPECT_EQ(RunInPty({kBrisko, "p.in"}, "", &output), 5);
  EXPECT_NE(output.find("Generating p.BAS.Runtime error 005 at "), std::string::npos) << output;
  EXPECT_TRUE(std::filesystem::is_directory("p.BAS"));
  EXPECT_EQ(ReadFile("p.in"), "A\rB\r");
}

TEST(Faults, OddNames) {
  TempDir dir;
  std::string long_dir(150, 'd');
  ::mkdir(long_dir.c_str(), 0755);
  std::string long_name = long_dir + "/" + std::string(150, 'n') + ".bas";  // 305 characters
  WriteFile(long_name, "10 A\n");
  WriteFile("-dash.bas", "10 A\n");
  WriteFile("\xc3\xa4rger \xe2\x82\xac.bas", "10 A\n");
  std::string output;
  EXPECT_EQ(RunInPty({kBrisko, long_name, "-dash.bas"}, "", &output), 0);
  EXPECT_TRUE(Exists(long_dir + "/" + std::string(150, 'n') + ".BAS"));
  EXPECT_TRUE(Exists("-dash.BAS"));
  // A name with a space and non-ASCII bytes, typed at the prompt.
  PtyProcess brisko({kBrisko});
  ASSERT_TRUE(brisko.WaitFor("Enter a file (maybe with path): "));
  brisko.Send("\xc3\xa4rger \xe2\x82\xac.bas\r");
  EXPECT_EQ(brisko.Wait(), 0);
  EXPECT_TRUE(Exists("\xc3\xa4rger \xe2\x82\xac.BAS")) << brisko.Output();
}

TEST(Faults, InputClosedAtTheOverwriteQuestion) {
  TempDir dir;
  WriteFile("p.in", "A\rB\r");
  WriteFile("p.BAS", "old");
  PtyProcess brisko({"/bin/sh", "-c", kBrisko + " p.in </dev/null"});
  EXPECT_EQ(brisko.Wait(), 255);
  EXPECT_EQ(ReadFile("p.BAS"), "old");
}

TEST(Faults, SignalsInTheLongLoopsCloseTheOutputAndRestoreTheTerminal) {
  TempDir dir;
  // A sparse input of 4 GB: the conversion runs for seconds, long enough to be interrupted.
  MakeSparse("long.in", "A\rB\r", 4ll << 30);
  for (const std::string& program : {kBrisko, kOmblet}) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      std::filesystem::remove("long.BAS");
      std::filesystem::remove("long.txt");
      PtyProcess run({program, "long.in"});
      termios before = run.InitialAttributes();
      ASSERT_TRUE(run.WaitFor("Generating long."));
      ::usleep(20000);
      if (signal_number == SIGINT) {
        run.Send("\x03");
      } else {
        run.Signal(signal_number);
      }
      int code = run.Wait();
      EXPECT_EQ(code, signal_number == SIGINT ? 255 : 128 + signal_number) << program;
      EXPECT_TRUE(SameTerminalSettings(run.Attributes(), before)) << program;
      if (signal_number == SIGINT) {
        EXPECT_NE(run.Output().find("^C\r\n"), std::string::npos);
      }
      // What was converted before the signal reached the output, and it begins right.
      std::string name = Exists("long.BAS") ? "long.BAS" : "long.txt";
      ASSERT_TRUE(Exists(name)) << program;
      EXPECT_GT(std::filesystem::file_size(name), 4u) << program << " " << signal_number;
      std::ifstream out(name, std::ios::binary);
      char head[3] = {};
      out.read(head, 3);
      EXPECT_EQ(std::string(head, 3),
                program == kBrisko ? std::string("A\r\n") : std::string("AB\0", 3))
          << program;
    }
  }
}

// Under a shell with job control Ctrl-Z really stops the program: the terminal is the
// shell's while it is stopped, and after fg the keys are raw again and the prompt with what
// was typed so far is shown again.
TEST(Faults, CtrlZAndFgLeaveTheTerminalUsable) {
  TempDir dir;
  WriteFile("A.BAS", "10 END\r\n");
  // bash -m runs kolvar as a job of its own and continues it with fg once it stopped.
  PtyProcess shell({"/bin/bash", "-m", "-c", kKolvar + "; fg"});
  ASSERT_TRUE(shell.WaitFor("Enter file: "));
  shell.Send("A.");
  ASSERT_TRUE(shell.WaitFor("Enter file: A."));
  shell.Send("\x1A");  // Ctrl-Z
  ASSERT_TRUE(shell.WaitFor("Stopped")) << shell.Output();
  // After fg: the line of the prompt, with what was typed, stands on a line of its own again.
  ASSERT_TRUE(shell.WaitFor("\r\nKolvar Enter file: A.")) << shell.Output();
  EXPECT_EQ(shell.Attributes().c_lflag & ICANON, 0u);  // raw keys again
  shell.Send("BAS\r");
  EXPECT_EQ(shell.Wait(), 0) << shell.Output();
  EXPECT_NE(shell.Output().find("done: 7 bytes on PC-1360"), std::string::npos) << shell.Output();
}

// Where nothing stops the process (it leads its own session, as under setsid or a shell
// without job control), Ctrl-Z changes nothing: the terminal stays the program's, keys still
// work, and a second Ctrl-Z does as little.
TEST(Faults, CtrlZWhereNothingStopsTheProgramKeepsItsTerminal) {
  TempDir dir;
  WriteFile("A.BAS", "10 END\r\n");
  PtyProcess kolvar({kKolvar});
  ASSERT_TRUE(kolvar.WaitFor("Enter file: "));
  for (int stop = 0; stop < 2; ++stop) {
    kolvar.Send("\x1A");
    kolvar.Send(stop == 0 ? "A." : "BAS");
    ASSERT_TRUE(kolvar.WaitFor(stop == 0 ? "Enter file: A." : "Enter file: A.BAS"))
        << kolvar.Output();
    EXPECT_EQ(kolvar.Attributes().c_lflag & (ICANON | ECHO), 0u);
  }
  kolvar.Send("\r");
  EXPECT_EQ(kolvar.Wait(), 0) << kolvar.Output();
  EXPECT_NE(kolvar.Output().find("done: 7 bytes on PC-1360"), std::string::npos);
}

// --help and --version to a standard output that cannot be written say so, as GNU tools do.
TEST(Faults, InfoToAFullOutputSaysTheWriteError) {
  for (const char* request : {"--help", "--version"}) {
    int error_pipe[2];
    ASSERT_EQ(::pipe(error_pipe), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      int full = ::open("/dev/full", O_WRONLY);
      ::dup2(full, 1);
      ::dup2(error_pipe[1], 2);
      ::close(error_pipe[0]);
      ::execl(kKolvar.c_str(), kKolvar.c_str(), request, nullptr);
      ::_exit(127);
    }
    ::close(error_pipe[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = ::read(error_pipe[0], buffer, sizeof buffer)) > 0;)
      said.append(buffer, static_cast<size_t>(got));
    ::close(error_pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << request;
    EXPECT_EQ(said, "kolvar: write error: No space left on device\n") << request;
  }
}

TEST(Faults, KolvarKeepsItsMemoryConstant) {
  TempDir dir;
  if (FreeBytesHere() < (1ull << 30)) GTEST_SKIP() << "not enough disk";
  {
    std::string one_line = "10 PRINT " + std::string(10 << 20, 'A') + "\r\n";
    WriteFile("LONG.BAS", one_line);
    std::string many;
    many.reserve(130 << 20);
    for (int line = 0; line < 10000000; ++line) many += "1 END\r\n";
    WriteFile("MANY.BAS", many);
  }
  PtyProcess kolvar({kKolvar, "LONG.BAS", "MANY.BAS"});
  EXPECT_EQ(kolvar.Wait(std::chrono::seconds(120)), 0);
  EXPECT_NE(kolvar.Output().find("done: 252 bytes on PC-1360; 1 commands"), std::string::npos);
  EXPECT_NE(kolvar.Output().find("done: 70000000 bytes on PC-1360; 0 commands"), std::string::npos)
      << kolvar.Output().substr(0, 2000);
#ifndef PC_SANITIZED  // the sanitizers' own bookkeeping grows with the work
  EXPECT_LT(kolvar.PeakKiB(), 16 * 1024);
#endif
}

#ifndef PC_SANITIZED
// More than 4 GB through both converters: dots, sizes and counts past 32 bits. Skipped in
// the sanitizer build, where the same bytes take many times as long.
TEST(Faults, InputsPastFourGigabytes) {
  TempDir dir;
  const off_t size = (4ll << 30) + 4;  // a multiple of 10: exactly ten dots
  if (FreeBytesHere() < static_cast<uint64_t>(size) + (1ull << 30))
    GTEST_SKIP() << "not enough disk";
  MakeSparse("big.in", "A\r\nB", size);
  PtyProcess brisko({kBrisko, "big.in"});
  EXPECT_EQ(brisko.Wait(std::chrono::seconds(300)), 0);
  EXPECT_NE(brisko.Output().find("Generating big.TXT...........done."), std::string::npos)
      << brisko.Output();
  EXPECT_EQ(std::filesystem::file_size("big.TXT"), static_cast<uintmax_t>(size - 1));
  std::filesystem::remove("big.TXT");
  PtyProcess omblet({kOmblet, "big.in"});
  EXPECT_EQ(omblet.Wait(std::chrono::seconds(300)), 0);
  EXPECT_NE(omblet.Output().find("Generating big.txt.done."), std::string::npos) << omblet.Output();
  EXPECT_EQ(std::filesystem::file_size("big.txt"), static_cast<uintmax_t>(size - 1));
  EXPECT_LT(brisko.PeakKiB(), 16 * 1024);
  EXPECT_LT(omblet.PeakKiB(), 16 * 1024);
}
#endif

}  // namespace
}  // namespace pc::testing
