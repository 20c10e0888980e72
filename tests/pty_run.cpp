/*
 * Starts a program as a child with a new pseudo-terminal as its controlling terminal and drives it
 * from the other end. Keys go in through master_; ReadSome alone appends what comes back to
 * output_, so the text grows only while WaitFor, Wait or WaitUntilWritesStop runs. Once reaped_ is
 * set, neither Wait nor the destructor touches the process ID again, as the system may reuse it.
 */
#include "tests/pty_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace pc::testing {

PtyProcess::PtyProcess(const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment, bool as_unprivileged) {
  std::vector<std::string> command;
  if (as_unprivileged && ::geteuid() == 0) {
    command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  }
  command.insert(command.end(), argv.begin(), argv.end());
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int terminal = -1;
  if (::openpty(&master_, &terminal, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("openpty failed");
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);  // other programs of the test must not hold it
  // Read before the program can touch the terminal.
  ::tcgetattr(master_, &initial_);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(master_);
    // Makes the terminal the controlling one of a new session and its standard input, output and
    // error, so a sent 0x03 can arrive as SIGINT. The child exits with 126 if this fails, 127 if
    // execv does.
    if (::login_tty(terminal) != 0) ::_exit(126);
    // putenv keeps the pointer itself; the strings live until execv copies them.
    for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (std::string& word : command) args.push_back(word.data());
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(terminal);
}

PtyProcess::~PtyProcess() {
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
}

void PtyProcess::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(master_, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

bool PtyProcess::ReadSome(std::chrono::milliseconds timeout) {
  pollfd pending{master_, POLLIN, 0};
  int ready = ::poll(&pending, 1, static_cast<int>(timeout.count()));
  // A timeout returns true: nothing came, but more still may. False means an error or the end.
  if (ready <= 0) return ready == 0;
  char bytes[4096];
  ssize_t got = ::read(master_, bytes, sizeof bytes);
  if (got <= 0) return false;  // EIO: the program has closed the terminal
  output_.append(bytes, static_cast<size_t>(got));
  return true;
}

bool PtyProcess::WaitFor(std::string_view text, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  // Searches everything since the start, so text that came before the call matches at once.
  while (output_.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (!ReadSome(left)) return output_.find(text) != std::string::npos;
  }
  return true;
}

int PtyProcess::Wait(std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (!reaped_) {
    rusage usage{};
    pid_t done = ::wait4(pid_, &status_, WNOHANG, &usage);
    if (done == pid_) {
      reaped_ = true;
      peak_kib_ = usage.ru_maxrss;
      break;
    }
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      reaped_ = true;
      return -1;
    }
    // Reading between the checks keeps the program from blocking on a full terminal, which would
    // stop it from ever ending.
    ReadSome(std::chrono::milliseconds(20));
  }
  // The exit may be seen before the last output is read, so this drains until a read fails or 64
  // MiB are held.
  while (ReadSome(std::chrono::milliseconds(50)) && output_.size() < (64u << 20)) {
  }
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  // SIGTERM is 15, so it gives 143.
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

namespace {

// The bytes the process has written so far (the host's count), or -1.
long long BytesWritten(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = -1;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return -1;
}

}  // namespace

void PtyProcess::WaitUntilWritesStop() {
  // Neither a count nor the -1 of a failed look equals -2, so the first look is never steady.
  // Twenty unchanged looks must follow, about 100 ms when no output arrives; any change starts the
  // count again.
  long long before = -2;
  for (int look = 0, steady = 0; look < 1000 && steady < 20; ++look) {
    ReadSome(std::chrono::milliseconds(5));
    long long now = BytesWritten(pid_);
    steady = now == before ? steady + 1 : 0;
    before = now;
  }
}

void PtyProcess::Signal(int signal_number) {
  ::kill(pid_, signal_number);
}

termios PtyProcess::Attributes() const {
  termios settings{};
  ::tcgetattr(master_, &settings);
  return settings;
}

int RunInPty(const std::vector<std::string>& argv, std::string_view keys, std::string* output,
             const std::vector<std::string>& environment, bool as_unprivileged) {
  PtyProcess process(argv, environment, as_unprivileged);
  // Keys sent before the program reads wait in the terminal's input queue.
  process.Send(keys);
  int code = process.Wait();
  if (output) *output = process.Output();
  return code;
}

}  // namespace pc::testing
