// The Windows programs under wine against the Linux ones: the same screens, files and exit
// codes for the same inputs, and bytes that reach a serial port. Runs when PC_WINDOWS_BUILD
// names a built `windows` preset whose wine session is started (cmake/wine_session.sh);
// skipped otherwise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>

#include "tests/pty_pair.hpp"
#include "tests/temp_dir.hpp"

namespace pc::testing {
namespace {

namespace fs = std::filesystem;

std::string WindowsBuild() {
  const char* build = std::getenv("PC_WINDOWS_BUILD");
  return build && *build ? fs::absolute(build).string() : std::string();
}

struct Captured {
  int exit_code = -1;
  std::string output;
};

// Runs argv in dir with standard input from a file of keys and standard output (and error)
// through a pipe, as a script would.
Captured RunCaptured(const std::vector<std::string>& argv, const fs::path& dir,
                     const std::string& keys) {
  fs::path key_file = dir / ".keys";
  WriteFile(key_file.string(), keys);
  int out[2];
  if (::pipe(out) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    int in = ::open(key_file.c_str(), O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    std::vector<char*> args;
    for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  Captured result;
  char buffer[4096];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
    result.output.append(buffer, static_cast<size_t>(got));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  fs::remove(key_file);
  return result;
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
  const std::map<std::string, std::string> folders = {
      {"kolvar", "sizescan"}, {"brisko", "lineconv"}, {"omblet", "crstrip"}};
  int number = 0;
  for (const Case& c : cases) {
    fs::path linux_dir = dir.Path() / ("linux" + std::to_string(number));
    fs::path wine_dir = dir.Path() / ("wine" + std::to_string(number));
    ++number;
    MakeInputs(linux_dir);
    MakeInputs(wine_dir);
    std::vector<std::string> linux_argv = {linux_programs.at(c.program)};
    std::vector<std::string> wine_argv = {
        build + "/wine_run.sh", build + "/" + folders.at(c.program) + "/" + c.program + ".exe"};
    for (const std::string& argument : c.arguments) {
      linux_argv.push_back(argument);
      wine_argv.push_back(argument);
    }
    Captured on_linux = RunCaptured(linux_argv, linux_dir, c.keys);
    Captured on_wine = RunCaptured(wine_argv, wine_dir, c.keys);
    std::string what = c.program + " case " + std::to_string(number);
    EXPECT_EQ(on_wine.exit_code, on_linux.exit_code) << what;
    EXPECT_EQ(Comparable(on_wine.output), Comparable(on_linux.output)) << what;
    EXPECT_EQ(FilesIn(wine_dir), FilesIn(linux_dir)) << what;
  }
}

TEST(Wine, VarnelSendsAFileToCom1ByteForByte) {
  std::string build = WindowsBuild();
  if (build.empty()) GTEST_SKIP() << "PC_WINDOWS_BUILD names no Windows build";
  TempDir dir;
  PtyPair com1;
  // The prefix maps COM1 to this link (cmake/wine_session.sh); it leads to the test's pty.
  fs::path link = fs::path(build) / "wine-com1";
  fs::remove(link);
  fs::create_symlink(com1.device_name, link);
  // More than the device's queues hold, so that it still runs when its settings are read.
  std::string program;
  for (int line = 1; program.size() < 100000; ++line)
    program += std::to_string(line) + " PRINT \"LINE " + std::to_string(line) + "\"\r\n";
  WriteFile("PROG.BAS", program);
  WriteFile("varnel.ini", "1\r\n9600\r\n");
  pid_t pid = ::fork();
  if (pid == 0) {
    int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    std::string run = build + "/wine_run.sh";
    std::string exe = build + "/sender/varnel.exe";
    ::execl(run.c_str(), run.c_str(), exe.c_str(), "PROG.BAS", nullptr);
    ::_exit(127);
  }
  std::string got = com1.Read(100);
  // The speed and the format of varnel.ini reached the device.
  termios during{};
  ::tcgetattr(com1.device, &during);
  EXPECT_EQ(::cfgetospeed(&during), static_cast<speed_t>(B9600));
  EXPECT_EQ(during.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
  got += com1.Read(program.size() - got.size());
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(got, program);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace pc::testing
