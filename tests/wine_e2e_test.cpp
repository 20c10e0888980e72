// The Windows programs under wine against the Linux ones: the same screens, files and exit
// codes for the same inputs, and bytes that reach a serial port. Runs when PC_WINDOWS_BUILD
// names a built `windows` preset whose wine session is started (cmake/wine_session.sh);
// skipped otherwise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/pty_pair.hpp"
#include "tests/pty_run.hpp"
#include "tests/temp_dir.hpp"

namespace pc::testing {
namespace {

namespace fs = std::filesystem;

std::string WindowsBuild() {
  const char* build = std::getenv("PC_WINDOWS_BUILD");
  return build && *build ? fs::absolute(build).string() : std::string();
}

// The Windows build's .exe of a program: in its folder of programs.txt, which CMake gives
// as PC_PROGRAM_FOLDERS ("kolvar:sizescan brisko:lineconv ...").
std::string WindowsProgram(const std::string& build, const std::string& program) {
  std::istringstream pairs(PC_PROGRAM_FOLDERS);
  for (std::string pair; pairs >> pair;) {
    const size_t colon = pair.find(':');
    if (pair.substr(0, colon) == program)
      return build + "/" + pair.substr(colon + 1) + "/" + program + ".exe";
  }
  ADD_FAILURE() << program << " is not in programs.txt";
  return std::string();
}

struct Captured {
  int exit_code = -1;
  bool timed_out = false;
  std::string output;
};

// The environment of every wine child: the caller's, with the prefix of this build and both
// COM variables set (never inherited): COM1 the prefix's port that leads to the test's link,
// COM2 a path that does not exist, so that no run can reach a serial device of this machine.
std::vector<std::string> WineEnvironment(const std::string& build) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view text = *entry;
    if (text.starts_with("COM1=") || text.starts_with("COM2=") || text.starts_with("WINEPREFIX="))
      continue;
    environment.emplace_back(text);
  }
  std::string missing = "Z:" + build + "/wine-no-port";
  std::replace(missing.begin(), missing.end(), '/', '\\');
  environment.push_back("WINEPREFIX=" + build + "/wine-prefix");
  environment.push_back("COM1=COM1");
  environment.push_back("COM2=" + missing);
  return environment;
}

// A program started in dir in a process group of its own, with standard input from in_fd,
// standard output and error through a pipe, and the given environment.
struct Child {
  pid_t pid = -1;
  int output = -1;
};

Child Start(const std::vector<std::string>& argv, const fs::path& dir, int in_fd,
            const std::vector<std::string>& environment) {
  int out[2];
  if (::pipe(out) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::close(out[0]);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(in_fd, 0);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    std::vector<char*> args, env;
    for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    ::execve(args[0], args.data(), env.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::setpgid(pid, pid);
  return {pid, out[0]};
}

// Gathers the child's output until it ends or the time limit has passed; a child still
// running then is killed with its process group, and the result says so.
Captured Finish(Child child, std::chrono::seconds limit, std::string shown_so_far = {}) {
  Captured result;
  result.output = std::move(shown_so_far);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(-child.pid, SIGKILL);
      break;
    }
    pollfd ready{child.output, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    ssize_t got = ::read(child.output, buffer, sizeof buffer);
    if (got <= 0) break;
    result.output.append(buffer, static_cast<size_t>(got));
  }
  ::close(child.output);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

constexpr std::chrono::seconds kWineRunLimit{60};

// Reads the child's output into *shown until it holds text; false when the child ended or
// the time limit passed first.
bool WaitForOutput(const Child& child, std::string* shown, std::string_view text) {
  const auto deadline = std::chrono::steady_clock::now() + kWineRunLimit;
  while (shown->find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{child.output, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    ssize_t got = ::read(child.output, buffer, sizeof buffer);
    if (got <= 0) return false;
    shown->append(buffer, static_cast<size_t>(got));
  }
  return true;
}

// Runs argv in dir with standard input from a file of keys and standard output (and error)
// through a pipe, as a script would, within the time limit.
Captured RunCaptured(const std::vector<std::string>& argv, const fs::path& dir,
                     const std::string& keys, const std::vector<std::string>& environment) {
  fs::path key_file = dir / ".keys";
  WriteFile(key_file.string(), keys);
  int in = ::open(key_file.c_str(), O_RDONLY | O_CLOEXEC);
  Captured result = Finish(Start(argv, dir, in, environment), kWineRunLimit);
  ::close(in);
  fs::remove(key_file);
  return result;
}

// What a run that did not end in time showed, for the failure message.
std::string Showed(const Captured& run) {
  return run.timed_out ? "ended after the time limit; it showed: " + run.output : run.output;
}

// The screen as compared: host line ends as LF, run-time error sites masked (they name the
// source file of the failing call, which differs where that call is a host's own).
std::string Comparable(std::string screen) {
  screen = std::regex_replace(screen, std::regex("\r\n"), "\n");
  return std::regex_replace(screen, std::regex(" at [0-9A-F]{4}:[0-9A-F]{4}\\."), " at SSSS:OOOO.");
}

std::map<std::string, std::string> FilesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] = ReadFile(entry.path().string());
  return files;
}

// A folder of inputs, the same for both runs.
void MakeInputs(const fs::path& dir) {
  fs::create_directories(dir);
  for (auto& example : fs::directory_iterator(PC_EXAMPLES_DIR))
    fs::copy_file(example.path(), dir / example.path().filename());
  auto put = [&](const std::string& name, std::string_view bytes) {
    WriteFile((dir / name).string(), bytes);
  };
  put("unix.txt", "10 PRINT \"A\"\n20 GOTO 10\n");
  put("mac.in", "10 A\r20 B\r");
  put("dos.in", "10 A\r\n20 B\r\n");
  put("flat.in", "10 PRINT A");
  put("empty.in", "");
  put("long.bas", "10 REM " + std::string(300, 'x') + "\r\n20 END\r\n");
  put("my prog.bas", "10 INPUT A\r\n20 PRINT A\r\n\x1a junk");
  put("\xc3\xa4rger.bas", "10 BEEP 1\r\n");
  put("exists.in", "A\nB\n");
  put("exists.BAS", "old");
  put("prglist.txt", "earlier run\r\n\x1a");
}

struct Case {
  std::string program;
  std::vector<std::string> arguments;
  std::string keys;
};

TEST(Wine, ProgramsGiveTheSameResultsAsOnLinux) {
  std::string build = WindowsBuild();
  if (build.empty()) GTEST_SKIP() << "PC_WINDOWS_BUILD names no Windows build";
  TempDir dir;
  const Case cases[] = {
      {"kolvar", {"DAYS.BAS", "DICE.BAS", "GUESS.BAS", "TRIG.BAS", "missing.bas"}, ""},
      {"kolvar", {"long.bas", "my prog.bas", "\xc3\xa4rger.bas", "unix.txt"}, ""},
      {"kolvar", {}, "DICE.BAS\r"},
      {"kolvar", {}, "\r"},
      {"brisko", {"unix.txt", "mac.in", "dos.in", "flat.in", "nothing"}, ""},
      {"brisko", {"exists.in", "exists.in"}, "nXy"},
      {"brisko", {"empty.in", "unix.txt"}, ""},
      {"brisko", {}, "mac.in\r"},
      {"omblet", {"dos.in", "mac.in", "missing"}, ""},
      {"omblet", {}, ""},
  };
  const std::map<std::string, std::string> linux_programs = {
      {"kolvar", PC_KOLVAR}, {"brisko", PC_BRISKO}, {"omblet", PC_OMBLET}};
  const std::vector<std::string> environment = WineEnvironment(build);
  int number = 0;
  for (const Case& c : cases) {
    fs::path linux_dir = dir.Path() / ("linux" + std::to_string(number));
    fs::path wine_dir = dir.Path() / ("wine" + std::to_string(number));
    ++number;
    MakeInputs(linux_dir);
    MakeInputs(wine_dir);
    std::vector<std::string> linux_argv = {linux_programs.at(c.program)};
    std::vector<std::string> wine_argv = {build + "/wine_run.sh", WindowsProgram(build, c.program)};
    for (const std::string& argument : c.arguments) {
      linux_argv.push_back(argument);
      wine_argv.push_back(argument);
    }
    Captured on_linux = RunCaptured(linux_argv, linux_dir, c.keys, environment);
    Captured on_wine = RunCaptured(wine_argv, wine_dir, c.keys, environment);
    std::string what = c.program + " case " + std::to_string(number);
    ASSERT_FALSE(on_wine.timed_out) << what << ": " << Showed(on_wine);
    EXPECT_EQ(on_wine.exit_code, on_linux.exit_code) << what;
    EXPECT_EQ(Comparable(on_wine.output), Comparable(on_linux.output)) << what;
    EXPECT_EQ(FilesIn(wine_dir), FilesIn(linux_dir)) << what;
  }
}

// Points the prefix's COM1 (cmake/wine_session.sh maps it to the build's link "wine-com1") at
// the test's pseudo-terminal; returns the link, which the test removes when it is done.
fs::path LeadCom1To(const std::string& build, const PtyPair& com1) {
  fs::path link = fs::path(build) / "wine-com1";
  fs::remove(link);
  fs::create_symlink(com1.device_name, link);
  return link;
}

TEST(Wine, VarnelSendsAFileToCom1ByteForByte) {
  std::string build = WindowsBuild();
  if (build.empty()) GTEST_SKIP() << "PC_WINDOWS_BUILD names no Windows build";
  TempDir dir;
  PtyPair com1;
  const fs::path link = LeadCom1To(build, com1);
  // More than the device's queues hold, so that it still runs when its settings are read.
  std::string program;
  for (int line = 1; program.size() < 100000; ++line)
    program += std::to_string(line) + " PRINT \"LINE " + std::to_string(line) + "\"\r\n";
  WriteFile("PROG.BAS", program);
  WriteFile("varnel.ini", "1\r\n9600\r\n");
  int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  Child varnel = Start({build + "/wine_run.sh", WindowsProgram(build, "varnel"), "PROG.BAS"},
                       dir.Path(), null_fd, WineEnvironment(build));
  ::close(null_fd);
  std::string got = com1.Read(100);
  // The speed and the format of varnel.ini reached the device.
  termios during{};
  ::tcgetattr(com1.device, &during);
  EXPECT_EQ(::cfgetospeed(&during), static_cast<speed_t>(B9600));
  EXPECT_EQ(during.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
  got += com1.Read(program.size() - got.size());
  Captured run = Finish(varnel, kWineRunLimit);
  fs::remove(link);
  EXPECT_EQ(got, program);
  EXPECT_FALSE(run.timed_out) << Showed(run);
  EXPECT_EQ(run.exit_code, 0) << Showed(run);
}

// The environment of a wine child with one variable set otherwise.
std::vector<std::string> WithVariable(std::vector<std::string> environment,
                                      const std::string& entry) {
  std::string name = entry.substr(0, entry.find('=') + 1);
  for (std::string& existing : environment)
    if (existing.starts_with(name)) existing = entry;
  return environment;
}

// A program of 200 KB for varnel over a pseudo-terminal, more than its queues hold.
std::string BigProgram() {
  std::string program;
  for (int line = 1; program.size() < 200000; ++line)
    program += std::to_string(line) + " PRINT \"LINE " + std::to_string(line) + "\"\r\n";
  return program;
}

// The habits of Windows that only the Windows programs show: "/?" asks for help, a replaced
// file keeps its attributes, wildcards are expanded by the program, a COM variable set with
// cmd's trailing blank still names its port, and a port that vanishes in the middle of a
// transfer ends it with exit code 1.
TEST(Wine, WindowsHabitsOfTheWindowsPrograms) {
  std::string build = WindowsBuild();
  if (build.empty()) GTEST_SKIP() << "PC_WINDOWS_BUILD names no Windows build";
  TempDir dir;
  const std::vector<std::string> environment = WineEnvironment(build);
  const std::string run = build + "/wine_run.sh";
  for (const char* program : {"kolvar", "varnel", "empfang"}) {
    Captured help =
        RunCaptured({run, WindowsProgram(build, program), "/?"}, dir.Path(), "", environment);
    EXPECT_EQ(help.exit_code, 0) << program << ": " << Showed(help);
    EXPECT_EQ(help.output.find("/dev/"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("Ctrl-Break"), std::string::npos) << help.output;
  }
  {
    // Wine keeps DOS attributes in this extended attribute; 0x2 is "hidden". omblet takes a
    // redirected answer (brisko would see it as a key that stops its work).
    WriteFile("H.txt", "10 A\r\n");
    ASSERT_EQ(::setxattr("H.txt", "user.DOSATTRIB", "0x2", 3, 0), 0);
    Captured omblet =
        RunCaptured({run, WindowsProgram(build, "omblet"), "H.txt"}, dir.Path(), "y", environment);
    EXPECT_EQ(omblet.exit_code, 0) << Showed(omblet);
    EXPECT_EQ(ReadFile("H.txt"), "10 A\n") << Showed(omblet);
    char value[32] = {};
    ssize_t got = ::getxattr("H.txt", "user.DOSATTRIB", value, sizeof value - 1);
    ASSERT_GT(got, 0) << "the attributes were lost";
    EXPECT_NE(std::strtoul(value, nullptr, 16) & 0x2, 0u) << value;
  }
  {
    // cmd expands no wildcards: the program does, for words that were not quoted (wine quotes
    // the one with a blank), files only, no hidden ones, sorted without regard to case.
    fs::create_directories("glob/sub.bas");
    for (const char* name :
         {"glob/b.BAS", "glob/A.bas", "glob/c.basic", "glob/my x.bas", "glob/hidden.bas"})
      WriteFile(name, "10 END\r\n");
    ASSERT_EQ(::setxattr("glob/hidden.bas", "user.DOSATTRIB", "0x2", 3, 0), 0);
    Captured kolvar =
        RunCaptured({run, WindowsProgram(build, "kolvar"), "glob\\*.bas", "none*.bas", "my *.bas"},
                    dir.Path(), "", environment);
    EXPECT_EQ(kolvar.exit_code, 0) << Showed(kolvar);
    EXPECT_EQ(kolvar.output.substr(0, kolvar.output.find('\n')),
              "Kolvar glob\\A.bas glob\\b.BAS glob\\my x.bas none*.bas my *.bas \r")
        << kolvar.output;
    EXPECT_NE(kolvar.output.find("File none*.bas not found!"), std::string::npos) << kolvar.output;
  }
  PtyPair com1;
  const fs::path link = LeadCom1To(build, com1);
  WriteFile("varnel.ini", "1\r\n9600\r\n");
  {
    WriteFile("P.BAS", "10 END\r\n");
    Captured varnel = RunCaptured({run, WindowsProgram(build, "varnel"), "P.BAS"}, dir.Path(), "",
                                  WithVariable(environment, "COM1=COM1 "));
    EXPECT_EQ(com1.Read(8), "10 END\r\n") << Showed(varnel);
    EXPECT_EQ(varnel.exit_code, 0) << Showed(varnel);
  }
  {
    const std::string program = BigProgram();
    WriteFile("BIG.BAS", program);
    int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    Child varnel =
        Start({run, WindowsProgram(build, "varnel"), "BIG.BAS"}, dir.Path(), null_fd, environment);
    ::close(null_fd);
    EXPECT_GE(com1.Read(1000).size(), 1000u);
    ::close(com1.controller);  // the adapter is pulled out
    com1.controller = -1;
    Captured ended = Finish(varnel, kWineRunLimit);
    EXPECT_FALSE(ended.timed_out) << Showed(ended);
    EXPECT_EQ(ended.exit_code, 1) << Showed(ended);
    EXPECT_NE(ended.output.find("stopped working"), std::string::npos) << ended.output;
  }
  fs::remove(link);
}

// A note on standard error shows a name with UTF-8 as written when standard error is the
// console (wine's C runtime would write it a byte at a time, each byte its own character).
TEST(Wine, NotesOnTheConsoleShowUtf8AsWritten) {
  std::string build = WindowsBuild();
  if (build.empty()) GTEST_SKIP() << "PC_WINDOWS_BUILD names no Windows build";
  TempDir dir;
  WriteFile("\xc3\xa4rger.bas", "10 PRINT\t\"A\"\r\n");
  std::vector<std::string> environment;
  for (const std::string& entry : WineEnvironment(build))
    if (entry.starts_with("COM") || entry.starts_with("WINEPREFIX=")) environment.push_back(entry);
  PtyProcess kolvar({build + "/wine_run.sh", WindowsProgram(build, "kolvar"), "\xc3\xa4rger.bas"},
                    environment);
  EXPECT_EQ(kolvar.Wait(kWineRunLimit), 0) << kolvar.Output();
  EXPECT_NE(kolvar.Output().find("\xc3\xa4rger.bas:1: line 10: control byte \\x09\r"),
            std::string::npos)
      << kolvar.Output();
}

// A port that vanishes while a program arrives (wine's ReadFile then reads nothing, and only
// the look at the line's errors fails): empfang says that the device stopped working, keeps
// the old file and what arrived beside it, never waits for the next name, and exits with 1.
TEST(Wine, EmpfangNoticesAPortThatVanishesMidFile) {
  std::string build = WindowsBuild();
  if (build.empty()) GTEST_SKIP() << "PC_WINDOWS_BUILD names no Windows build";
  TempDir dir;
  PtyPair com1;
  const fs::path link = LeadCom1To(build, com1);
  WriteFile("varnel.ini", "1\r\n9600\r\nreceive_idle=3\r\n");
  WriteFile("OLD.BAS", "old");
  WriteFile(".keys", "y");
  int keys = ::open(".keys", O_RDONLY | O_CLOEXEC);
  Child empfang =
      Start({build + "/wine_run.sh", WindowsProgram(build, "empfang"), "OLD.BAS", "LATER.BAS"},
            dir.Path(), keys, WineEnvironment(build));
  ::close(keys);
  std::string shown;
  ASSERT_TRUE(WaitForOutput(empfang, &shown, "Press a key to stop.")) << shown;
  const std::string part = "10 PRINT \"A\"\r20 PRINT \"B\"\r";
  ASSERT_EQ(::write(com1.controller, part.data(), part.size()), static_cast<ssize_t>(part.size()));
  ASSERT_TRUE(WaitForOutput(empfang, &shown, "Receiving file OLD.BAS")) << shown;
  ::close(com1.controller);  // the adapter is pulled out
  com1.controller = -1;
  Captured ended = Finish(empfang, kWineRunLimit, shown);
  fs::remove(link);
  EXPECT_FALSE(ended.timed_out) << Showed(ended);
  EXPECT_EQ(ended.exit_code, 1) << Showed(ended);
  EXPECT_NE(ended.output.find("stopped working"), std::string::npos) << ended.output;
  EXPECT_EQ(ended.output.find("fertig."), std::string::npos) << ended.output;
  EXPECT_EQ(ReadFile("OLD.BAS"), "old");
  // What arrived before the port went (the host drops what the device had not read yet).
  std::string kept = ReadFile("OLD.BAS.received");
  EXPECT_FALSE(kept.empty());
  EXPECT_EQ(kept, part.substr(0, kept.size()));
  EXPECT_FALSE(Exists("LATER.BAS"));
}

// Names as a Windows user writes them: a path of more than 260 characters written with "/" is
// renumbered and converted in place (its temporary file beside it is made from the name with
// "\\"); a name that the program made from a wildcard is a file's name, never an option, and
// "--" ends the options of renum and of harlix.
TEST(Wine, LongNamesWithSlashesAndNamesFromAWildcard) {
  std::string build = WindowsBuild();
  if (build.empty()) GTEST_SKIP() << "PC_WINDOWS_BUILD names no Windows build";
  TempDir dir;
  const std::vector<std::string> environment = WineEnvironment(build);
  const std::string run = build + "/wine_run.sh";
  const std::string part(60, 'd');
  const std::string folder = part + "/" + part + "/" + part + "/" + part + "/" + part;
  fs::create_directories(folder);
  WriteFile(folder + "/A.BAS", "1 GOTO 2\r\n2 GOTO 1\r\n");
  WriteFile(folder + "/L.BAS", "10 A\n20 B\n");
  Captured renum = RunCaptured({run, WindowsProgram(build, "renum"), folder + "/A.BAS"}, dir.Path(),
                               "y", environment);
  EXPECT_EQ(renum.exit_code, 0) << Showed(renum);
  EXPECT_EQ(ReadFile(folder + "/A.BAS"), "10 GOTO 20\r\n20 GOTO 10\r\n") << Showed(renum);
  // brisko on a terminal: a redirected answer would be a key that stops its work.
  std::vector<std::string> wine_only;
  for (const std::string& entry : environment)
    if (entry.starts_with("COM") || entry.starts_with("WINEPREFIX=")) wine_only.push_back(entry);
  PtyProcess brisko({run, WindowsProgram(build, "brisko"), folder + "/L.BAS"}, wine_only);
  EXPECT_TRUE(brisko.WaitFor("(y/n/a)?", kWineRunLimit)) << brisko.Output();
  brisko.Send("y");
  EXPECT_EQ(brisko.Wait(kWineRunLimit), 0) << brisko.Output();
  EXPECT_EQ(ReadFile(folder + "/L.BAS"), "10 A\r\n20 B\r\n") << brisko.Output();
  EXPECT_EQ(EntriesIn(folder), 2u);  // no temporary file is left
  // renum * where the folder holds files named like options.
  fs::create_directories("glob");
  WriteFile("glob/--force", "1 GOTO 2\r\n2 GOTO 1\r\n");
  WriteFile("glob/--x.BAS", "1 GOTO A\r\n");
  Captured expanded = RunCaptured({run, WindowsProgram(build, "renum"), "*"}, dir.Path() / "glob",
                                  "a", environment);
  EXPECT_EQ(expanded.exit_code, 1) << Showed(expanded);  // --x.BAS is refused, not an option
  EXPECT_EQ(expanded.output.find("usage:"), std::string::npos) << Showed(expanded);
  EXPECT_EQ(ReadFile("glob/--force"), "10 GOTO 20\r\n20 GOTO 10\r\n") << Showed(expanded);
  EXPECT_EQ(ReadFile("glob/--x.BAS"), "1 GOTO A\r\n");
  // harlix -- --advice=X takes no option after "--": it writes no file (and asks for the port).
  Captured harlix = RunCaptured({run, WindowsProgram(build, "harlix"), "--", "--advice=X.INI"},
                                dir.Path(), "\x1b", environment);
  EXPECT_NE(harlix.output.find("Which COM Port (1 or 2)?"), std::string::npos) << Showed(harlix);
  EXPECT_FALSE(Exists("X.INI"));
}

// The port links of a wine prefix, each with where it leads.
std::map<std::string, std::string> PortLinks(const fs::path& prefix) {
  std::map<std::string, std::string> links;
  for (auto& entry : fs::directory_iterator(prefix / "dosdevices")) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("com"))
      links[name] = entry.is_symlink() ? fs::read_symlink(entry.path()).string() : "(no link)";
  }
  return links;
}

TEST(Wine, SessionKeepsEveryPortAwayFromTheMachinesSerialDevices) {
  std::string build = WindowsBuild();
  if (build.empty()) GTEST_SKIP() << "PC_WINDOWS_BUILD names no Windows build";
  const std::string test_link = build + "/wine-com1";
  const std::string no_port = build + "/wine-no-port";
  auto links = PortLinks(fs::path(build) / "wine-prefix");
  ASSERT_EQ(links.count("com1"), 1u);
  EXPECT_EQ(links["com1"], test_link);
  EXPECT_EQ(links.count("com2"), 1u) << "the default COM2 must lead to nothing";
  for (auto& [name, target] : links) {
    if (name != "com1") {
      EXPECT_EQ(target, no_port) << name;
    }
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(no_port)));
  // The session's own check agrees, also while the test's link leads to a test's terminal.
  PtyPair com1;
  fs::remove(test_link);
  fs::create_symlink(com1.device_name, test_link);
  Captured check =
      Finish(Start({"/bin/bash", PC_SOURCE_DIR "/cmake/wine_session.sh", "check", build}, build, 0,
                   WineEnvironment(build)),
             kWineRunLimit);
  fs::remove(test_link);
  EXPECT_EQ(check.exit_code, 0) << Showed(check);
}

// The wineserver processes started for a prefix (their environment names it).
int ServersOf(const fs::path& prefix) {
  int servers = 0;
  const std::string wanted = "WINEPREFIX=" + prefix.string();
  auto read = [](const fs::path& name) {
    std::ifstream file(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  for (auto& entry : fs::directory_iterator("/proc")) {
    if (!std::isdigit(static_cast<unsigned char>(entry.path().filename().string()[0]))) continue;
    if (!read(entry.path() / "comm").starts_with("wineserver")) continue;
    std::string environment = read(entry.path() / "environ");
    for (size_t at = 0; at < environment.size();) {
      size_t end = environment.find('\0', at);
      if (end == std::string::npos) end = environment.size();
      if (environment.compare(at, end - at, wanted) == 0) ++servers;
      at = end + 1;
    }
  }
  return servers;
}

TEST(Wine, SessionRefusesToStartWhileAPortLeadsToADevice) {
  if (WindowsBuild().empty()) GTEST_SKIP() << "PC_WINDOWS_BUILD names no Windows build";
  TempDir dir;
  // A build folder of its own, whose missing path has been made to lead to a device.
  fs::path build = dir.Path() / "build";
  fs::create_directories(build);
  fs::create_symlink("/dev/zero", build / "wine-no-port");
  Captured start =
      Finish(Start({"/bin/bash", PC_SOURCE_DIR "/cmake/wine_session.sh", "start", build.string()},
                   dir.Path(), 0, WineEnvironment(build.string())),
             std::chrono::seconds(120));
  const int servers_left = ServersOf(build / "wine-prefix");
  // A session that started after all is stopped, so that no server outlives the test.
  Finish(Start({"/bin/bash", PC_SOURCE_DIR "/cmake/wine_session.sh", "stop", build.string()},
               dir.Path(), 0, WineEnvironment(build.string())),
         kWineRunLimit);
  EXPECT_FALSE(start.timed_out) << Showed(start);
  EXPECT_NE(start.exit_code, 0) << Showed(start);
  EXPECT_NE(start.output.find("not started"), std::string::npos) << start.output;
  EXPECT_NE(start.output.find("/dev/zero"), std::string::npos) << start.output;
  EXPECT_EQ(servers_left, 0);
}

}  // namespace
}  // namespace pc::testing
