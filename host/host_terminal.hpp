#pragma once
// The host's screen and keyboard as thin calls, one implementation per host
// (terminal_posix.cpp, terminal_win32.cpp). HostConsole keeps the policy (key polling, the
// end of piped input, escape sequences that come in pieces) over them.
#include <chrono>
#include <memory>
#include <string_view>

#include "host/key_decoder.hpp"

namespace pc {

class HostTerminal {
 public:
  // Takes the keyboard over when it is a terminal (keys one at a time, no echo, Enter as
  // CR, Ctrl-C still a stop) until this object goes away.
  HostTerminal();
  ~HostTerminal();
  HostTerminal(const HostTerminal&) = delete;
  HostTerminal& operator=(const HostTerminal&) = delete;

  // The host's own line end on the screen ("\n" on POSIX, which a terminal shows as CR LF).
  static std::string_view LineEnd();

  bool ScreenIsTerminal() const;
  bool KeyboardIsTerminal() const;

  // All of text on the screen; a failure is the run-time error stop.
  void Write(std::string_view text);
  // A blank screen, cursor top left (called only when the screen is a terminal).
  void Clear();

  enum class Input { kTaken, kNothing, kEnded };
  // Takes what the keyboard gives next into keys, waiting at most timeout (negative: for
  // ever): on a terminal the bytes or the event of one key, otherwise one byte. Never more,
  // so that what is typed after stays for the next program or the shell.
  Input Take(KeyDecoder& keys, std::chrono::microseconds timeout);
  enum class Look { kNothing, kWaiting, kEnded };
  // Whether input is waiting, without taking it from a terminal; kEnded at the end of input
  // that is not a terminal. (Telling that end from a byte may take the byte: it goes into
  // keys.)
  Look LookForInput(KeyDecoder& keys);
  // Rests until input may be waiting, the time has passed or a stop is asked for.
  void WaitForKeyboard(std::chrono::microseconds longest);
  // Never blocks. True once after the program was continued (fg after Ctrl-Z): the screen's
  // current line is worth showing again.
  bool TakeContinued();

  struct State;  // the host's own

 private:
  std::unique_ptr<State> state_;
};

// Never blocks for long, never fails the run. Writes a message (lines ending in "\n") on
// standard error at once. On Windows a console gets it in one write, as the screen does, so
// that a character of several bytes is shown as one; redirected, the bytes go as they are.
void WriteStandardError(std::string_view text);

// Sleeps for duration; a stop request ends it early and unwinds the run.
void SleepUnlessStopped(std::chrono::microseconds duration);

}  // namespace pc
