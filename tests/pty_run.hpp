#pragma once
// Runs a built program in a pseudo-terminal, as a user at a terminal would, for what only the
// real binary shows: raw keys, Ctrl-C, exit codes, files beside the input.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace pc::testing {

class PtyProcess {
 public:
  // environment: extra NAME=value entries. as_unprivileged: run as user and group 65534
  // (through setpriv) when the tests run as root, so that access rights apply.
  explicit PtyProcess(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment = {},
                      bool as_unprivileged = false);
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  void Send(std::string_view bytes);
  // Reads output until it holds text; false after the timeout or at the end of the output.
  bool WaitFor(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits for the end; the exit code, or 128 + the signal that killed it. -1 after the
  // timeout (the process is then killed).
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  void Signal(int signal_number);
  // Waits until the program has written nothing more for a while (its output, a file or a
  // device that takes no more bytes): the bytes it wrote, as the host counts them, stay put.
  void WaitUntilWritesStop();
  // The terminal's settings as the program left them (read from the controlling side), and
  // as they were before it started.
  termios Attributes() const;
  const termios& InitialAttributes() const { return initial_; }

  const std::string& Output() const { return output_; }
  // The program's peak resident memory, known once Wait has seen it end.
  long PeakKiB() const { return peak_kib_; }
  pid_t Pid() const { return pid_; }

 private:
  bool ReadSome(std::chrono::milliseconds timeout);

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  long peak_kib_ = 0;
  termios initial_{};
  std::string output_;
};

// Whether a terminal's settings are the same (what a program must give back).
inline bool SameTerminalSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag;
}

// Runs to the end with the given keys typed at once; returns the exit code.
int RunInPty(const std::vector<std::string>& argv, std::string_view keys, std::string* output,
             const std::vector<std::string>& environment = {}, bool as_unprivileged = false);

}  // namespace pc::testing
