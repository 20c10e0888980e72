#include <poll.h>
#include <sys/ioctl.h>
#if __has_include(<sys/prctl.h>)
#include <sys/prctl.h>
#endif
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "base/run_error.hpp"
#include "base/stop_signals.hpp"
#include "host/host_errors.hpp"
#include "host/host_terminal.hpp"
#include "host/poll_posix.hpp"

namespace pc {

struct HostTerminal::State {
  bool keyboard_is_terminal = false;
  bool screen_is_terminal = false;
  bool saved = false;
  termios original{};
  termios program{};
  void Restore() const {
    if (saved) ::tcsetattr(STDIN_FILENO, TCSANOW, &original);
  }
  void TakeOver() const {
    if (saved) ::tcsetattr(STDIN_FILENO, TCSANOW, &program);
  }
};

namespace {

const HostTerminal::State* active_terminal = nullptr;
volatile std::sig_atomic_t continued = 0;    // SIGCONT came since the stop key
volatile std::sig_atomic_t shown_again = 0;  // a continue whose screen line is not shown again

extern "C" void OnStopKey(int);

void ArmStopKey() {
  struct sigaction action {};
  action.sa_handler = OnStopKey;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
}

extern "C" void OnContinue(int) {
  NoteContinued();
  continued = 1;
  shown_again = 1;
  if (active_terminal) active_terminal->TakeOver();
  ArmStopKey();
}

extern "C" void OnStopKey(int) {
  // Ctrl-Z: give the terminal back as it was, then stop for real.
  int saved_errno = errno;
  if (active_terminal) active_terminal->Restore();
  continued = 0;
  std::signal(SIGTSTP, SIG_DFL);
  // Let the stop in now, inside this handler, so that what follows runs after it.
  sigset_t stop_key;
  sigemptyset(&stop_key);
  sigaddset(&stop_key, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop_key, nullptr);
  std::raise(SIGTSTP);
  // Where nothing stops the process (a shell without job control, setsid: an orphaned
  // process group), the kernel drops the stop and no SIGCONT comes: the terminal is taken
  // back at once and the key armed again.
  if (!continued) {
    if (active_terminal) active_terminal->TakeOver();
    ArmStopKey();
  }
  errno = saved_errno;
}

// A wait that rests until the end of a character must wake close to it: the default timer
// slack of 50 microseconds is 5 % of a character at 9600 baud.
void ReduceTimerSlack() {
#ifdef PR_SET_TIMERSLACK
  ::prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
#endif
}

timespec TimespecOf(std::chrono::microseconds duration) {
  auto micros = duration.count() < 0 ? 0 : duration.count();
  return {static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000};
}

// Waits at most timeout (negative: for ever) for standard input to be readable.
bool WaitForInput(std::chrono::microseconds timeout, short* events = nullptr) {
  pollfd keyboard{STDIN_FILENO, POLLIN, 0};
  timespec wait = TimespecOf(timeout);
  int ready = PollUntilStop(&keyboard, 1, timeout.count() < 0 ? nullptr : &wait);
  if (events) *events = keyboard.revents;
  return ready > 0;
}

int BytesWaiting() {
  int available = 0;
  return ::ioctl(STDIN_FILENO, FIONREAD, &available) == 0 ? available : 0;
}

}  // namespace

HostTerminal::HostTerminal() : state_(std::make_unique<State>()) {
  State& s = *state_;
  ReduceTimerSlack();
  s.screen_is_terminal = ::isatty(STDOUT_FILENO) == 1;
  s.keyboard_is_terminal = ::isatty(STDIN_FILENO) == 1;
  if (!s.keyboard_is_terminal) return;
  if (::tcgetattr(STDIN_FILENO, &s.original) != 0) {
    s.keyboard_is_terminal = false;
    return;
  }
  s.saved = true;
  s.program = s.original;
  // Keys one at a time, no echo, Enter as CR; Ctrl-C still raises SIGINT.
  s.program.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
  s.program.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
  s.program.c_cc[VMIN] = 1;
  s.program.c_cc[VTIME] = 0;
  s.TakeOver();
  // Ctrl-Z gives the terminal back before the process stops, unless the shell that started
  // it ignores Ctrl-Z (a shell without job control): then it stays ignored.
  struct sigaction before {};
  if (sigaction(SIGTSTP, nullptr, &before) != 0 || before.sa_handler != SIG_IGN) {
    active_terminal = &s;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnContinue;
    sigaction(SIGCONT, &action, nullptr);
    ArmStopKey();
  }
}

HostTerminal::~HostTerminal() {
  if (active_terminal == state_.get()) {
    std::signal(SIGTSTP, SIG_DFL);
    std::signal(SIGCONT, SIG_DFL);
    active_terminal = nullptr;
  }
  state_->Restore();
}

bool HostTerminal::TakeContinued() {
  if (!shown_again) return false;
  shown_again = 0;
  return true;
}

std::string_view HostTerminal::LineEnd() {
  return "\n";
}

bool HostTerminal::ScreenIsTerminal() const {
  return state_->screen_is_terminal;
}
bool HostTerminal::KeyboardIsTerminal() const {
  return state_->keyboard_is_terminal;
}

void HostTerminal::Write(std::string_view text) {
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

void HostTerminal::Clear() {
  Write("\x1b[H\x1b[2J");
}

HostTerminal::Input HostTerminal::Take(KeyDecoder& keys, std::chrono::microseconds timeout) {
  if (!WaitForInput(timeout)) return Input::kNothing;
  CheckStop();
  uint8_t byte;
  ssize_t got = ::read(STDIN_FILENO, &byte, 1);
  if (got < 0) {
    if (errno == EINTR || errno == EAGAIN) return Input::kNothing;
    return Input::kEnded;  // a keyboard that fails can give no more keys
  }
  if (got == 0) return Input::kEnded;
  if (state_->keyboard_is_terminal) {
    keys.Feed(&byte, 1);
  } else {
    keys.FeedRaw(byte);
  }
  return Input::kTaken;
}

HostTerminal::Look HostTerminal::LookForInput(KeyDecoder& keys) {
  if (BytesWaiting() > 0) return Look::kWaiting;
  short events = 0;
  if (!WaitForInput(std::chrono::microseconds(0), &events)) return Look::kNothing;
  // Readable: a byte that came just now, or the end of the input.
  if (BytesWaiting() > 0) return Look::kWaiting;
  // A terminal ends only by hanging up; anything else is looked at again later.
  if (state_->keyboard_is_terminal && !(events & (POLLHUP | POLLERR))) return Look::kNothing;
  // Only a read tells the end of a pipe from a byte that came between two looks; such a
  // byte becomes the next key.
  uint8_t byte;
  ssize_t got = ::read(STDIN_FILENO, &byte, 1);
  if (got == 1) {
    keys.FeedRaw(byte);
    return Look::kWaiting;
  }
  return got == 0 ? Look::kEnded : Look::kNothing;
}

void HostTerminal::WaitForKeyboard(std::chrono::microseconds longest) {
  WaitForInput(longest);
}

void WriteStandardError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void SleepUnlessStopped(std::chrono::microseconds duration) {
  auto until = std::chrono::steady_clock::now() + duration;
  for (;;) {
    CheckStop();
    auto left = until - std::chrono::steady_clock::now();
    if (left <= left.zero()) return;
    timespec wait = TimespecOf(std::chrono::duration_cast<std::chrono::microseconds>(left));
    PollUntilStop(nullptr, 0, &wait);
  }
}

}  // namespace pc
