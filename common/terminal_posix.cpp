#include <poll.h>
#include <sys/ioctl.h>
#if __has_include(<sys/prctl.h>)
#include <sys/prctl.h>
#endif
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "common/bytes.hpp"
#include "common/host_console.hpp"
#include "common/run_error.hpp"
#include "common/stop_signals.hpp"

namespace pc {
namespace {

HostConsole* active_console = nullptr;

// How long the rest of an escape sequence may take to arrive after its Esc.
constexpr std::chrono::microseconds kEscapeWait{30000};
// The terminal is asked at most this often whether a key is waiting.
constexpr std::chrono::microseconds kPollInterval{1000};

extern "C" void OnStopKey(int) {
  // Ctrl-Z: give the terminal back as it was, then stop for real.
  if (active_console) active_console->RestoreTerminal();
  std::signal(SIGTSTP, SIG_DFL);
  std::raise(SIGTSTP);
}

extern "C" void OnContinue(int) {
  if (active_console) active_console->TakeOverTerminal();
  struct sigaction action {};
  action.sa_handler = OnStopKey;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
}

// A wait that rests until the end of a character must wake close to it: the default timer
// slack of 50 microseconds is 5 % of a character at 9600 baud.
void ReduceTimerSlack() {
#ifdef PR_SET_TIMERSLACK
  ::prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
#endif
}

}  // namespace

struct HostConsole::SavedTerminal {
  termios original{};
  termios program{};
};

HostConsole::HostConsole() {
  ReduceTimerSlack();
  screen_is_terminal_ = ::isatty(STDOUT_FILENO) == 1;
  keyboard_is_terminal_ = ::isatty(STDIN_FILENO) == 1;
  if (keyboard_is_terminal_) {
    saved_ = std::make_unique<SavedTerminal>();
    if (::tcgetattr(STDIN_FILENO, &saved_->original) != 0) {
      keyboard_is_terminal_ = false;
      saved_.reset();
    } else {
      saved_->program = saved_->original;
      // Keys one at a time, no echo, Enter as CR; Ctrl-C still raises SIGINT.
      saved_->program.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
      saved_->program.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
      saved_->program.c_cc[VMIN] = 1;
      saved_->program.c_cc[VTIME] = 0;
      TakeOverTerminal();
      // Ctrl-Z gives the terminal back before the process stops, unless the shell that
      // started it ignores Ctrl-Z (a shell without job control): then it stays ignored.
      struct sigaction before {};
      if (sigaction(SIGTSTP, nullptr, &before) != 0 || before.sa_handler != SIG_IGN) {
        active_console = this;
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_handler = OnStopKey;
        sigaction(SIGTSTP, &action, nullptr);
        action.sa_handler = OnContinue;
        sigaction(SIGCONT, &action, nullptr);
      }
    }
  }
}

HostConsole::~HostConsole() {
  if (active_console == this) {
    std::signal(SIGTSTP, SIG_DFL);
    std::signal(SIGCONT, SIG_DFL);
    active_console = nullptr;
  }
  RestoreTerminal();
}

void HostConsole::RestoreTerminal() {
  if (saved_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_->original);
}

void HostConsole::TakeOverTerminal() {
  if (saved_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_->program);
}

void HostConsole::WriteText(std::string_view text) {
  CheckStop();
  size_t done = 0;
  while (done < text.size()) {
    if (done > 0) CheckStop();  // cut short by a signal: the rest may block again
    ssize_t put = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) {
        CheckStop();
        continue;
      }
      ThrowIoError(errno, SourceSite::current());
    }
    done += static_cast<size_t>(put);
  }
}

void HostConsole::ClearScreen() {
  if (screen_is_terminal_) WriteText("\x1b[H\x1b[2J");
}

bool HostConsole::ReadInput(std::chrono::microseconds timeout) {
  if (input_ended_) return false;
  pollfd keyboard{STDIN_FILENO, POLLIN, 0};
  timespec wait{};
  timespec* wait_for = nullptr;
  if (timeout.count() >= 0) {
    wait.tv_sec = static_cast<time_t>(timeout.count() / 1000000);
    wait.tv_nsec = static_cast<long>(timeout.count() % 1000000) * 1000;
    wait_for = &wait;
  }
  int ready = ::ppoll(&keyboard, 1, wait_for, nullptr);
  CheckStop();
  if (ready <= 0) return false;
  // One byte at a time: what is typed after the key taken stays in the queue for the next
  // program or the shell.
  uint8_t byte;
  ssize_t got = ::read(STDIN_FILENO, &byte, 1);
  byte_waiting_ = false;  // a byte that was seen waiting is taken now (or is gone)
  CheckStop();
  if (got < 0) {
    if (errno == EINTR || errno == EAGAIN) return false;
    input_ended_ = true;  // a keyboard that fails can give no more keys
    return false;
  }
  if (got == 0) {
    input_ended_ = true;
    keys_.FlushPartial();
    return false;
  }
  if (keyboard_is_terminal_) {
    keys_.Feed(&byte, 1);
  } else {
    keys_.FeedRaw(byte);
  }
  return true;
}

// Looks whether a byte can be read now, without reading it; notices the end of the input.
bool HostConsole::InputWaiting() {
  if (byte_waiting_) return true;
  // A look that had to read (to tell a byte from the end) leaves its byte among the keys.
  byte_waiting_ = LookForInput() && keys_.Empty();
  return byte_waiting_ || !keys_.Empty();
}

bool HostConsole::LookForInput() {
  if (input_ended_) return false;
  int available = 0;
  if (::ioctl(STDIN_FILENO, FIONREAD, &available) == 0 && available > 0) return true;
  pollfd keyboard{STDIN_FILENO, POLLIN, 0};
  if (::poll(&keyboard, 1, 0) <= 0) return false;
  // Readable: a byte that came just now, or the end of the input.
  if (::ioctl(STDIN_FILENO, FIONREAD, &available) == 0 && available > 0) return true;
  // A terminal ends only by hanging up; anything else is looked at again later.
  if (keyboard_is_terminal_ && !(keyboard.revents & (POLLHUP | POLLERR))) return false;
  // The read tells the end from a byte (which it then takes as the key).
  return ReadInput(std::chrono::microseconds(0)) || !keys_.Empty();
}

// Makes sure a whole key is decoded if one can be had within timeout.
bool HostConsole::NextKeyReady(std::chrono::microseconds timeout) {
  if (keys_.Empty() && !keys_.HasPartial()) ReadInput(timeout);
  // The rest of an escape sequence comes at once or not at all.
  while (keys_.Empty() && keys_.HasPartial()) {
    if (!ReadInput(kEscapeWait)) keys_.FlushPartial();
  }
  return !keys_.Empty();
}

bool HostConsole::KeyWaiting() {
  CheckStop();
  if (!keys_.Empty()) return true;
  auto now = std::chrono::steady_clock::now();
  if (byte_waiting_) return true;
  if (now - last_poll_ < kPollInterval) return false;
  last_poll_ = now;
  return InputWaiting();
}

int HostConsole::GetKey() {
  for (;;) {
    CheckStop();
    if (NextKeyReady(std::chrono::microseconds(-1))) return keys_.Pop();
    // No key can ever come: end the run as Ctrl-C does.
    if (input_ended_) throw Break{};
  }
}

std::string HostConsole::ReadLine() {
  if (keyboard_is_terminal_) return Console::ReadLine();
  std::string line;
  for (;;) {
    CheckStop();
    if (keys_.Empty() && !ReadInput(std::chrono::microseconds(-1)) && input_ended_) return line;
    if (keys_.Empty()) continue;
    uint8_t c = keys_.Pop();
    if (skip_lf_) {
      skip_lf_ = false;
      if (c == kLf) continue;
    }
    if (c == kCr) {
      skip_lf_ = true;
      return line;
    }
    if (c == kLf) return line;
    if (line.size() < kReadLineLimit) line.push_back(static_cast<char>(c));
  }
}

namespace {

void SleepFor(std::chrono::microseconds duration) {
  auto until = std::chrono::steady_clock::now() + duration;
  for (;;) {
    CheckStop();
    auto left = until - std::chrono::steady_clock::now();
    if (left <= left.zero()) return;
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left);
    timespec wait{static_cast<time_t>(micros.count() / 1000000),
                  static_cast<long>(micros.count() % 1000000) * 1000};
    ::ppoll(nullptr, 0, &wait, nullptr);
  }
}

}  // namespace

void HostConsole::Pause(std::chrono::milliseconds duration) {
  SleepFor(duration);
}

bool HostConsole::WaitForKey(std::chrono::microseconds longest) {
  CheckStop();
  if (!keys_.Empty()) return true;
  if (input_ended_) {
    SleepFor(longest);
    return false;
  }
  pollfd keyboard{STDIN_FILENO, POLLIN, 0};
  auto micros = longest.count() < 0 ? 0 : longest.count();
  timespec wait{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000};
  ::ppoll(&keyboard, 1, &wait, nullptr);
  CheckStop();
  last_poll_ = std::chrono::steady_clock::now();
  return InputWaiting();
}

}  // namespace pc
