#pragma once
// The console on a host: standard output for the screen, standard input for the keyboard
// (a terminal in its keys-one-at-a-time mode for the whole run, or bytes from a pipe or a
// file, each byte a key).
#include <chrono>
#include <string>
#include <string_view>

#include "common/console.hpp"
#include "host/host_terminal.hpp"
#include "host/key_decoder.hpp"

namespace pc {

class HostConsole final : public Console {
 public:
  explicit HostConsole(const Clock& clock = HostSteadyClock());
  ~HostConsole() override;  // shows what is still gathered
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  void WriteText(std::string_view text) override;
  void Flush() override;
  void ClearScreen() override;
  std::string ReadLine() override;
  bool KeyWaiting() override;
  int GetKey() override;
  void Pause(std::chrono::milliseconds duration) override;
  bool WaitForKey(std::chrono::microseconds longest) override;

  std::string_view LineEnd() const override { return HostTerminal::LineEnd(); }
  const Clock& Time() const override { return clock_; }

 private:
  // Takes one piece of input into the keys, waiting at most timeout (negative: for ever).
  // False when none came (input_ended_ tells the end of the input).
  bool TakeInput(std::chrono::microseconds timeout);
  bool NextKeyReady(std::chrono::microseconds timeout);
  // Whether a key is waiting, without taking it from the host.
  bool InputWaiting();
  void ShowLineAgainAfterContinue();

  HostTerminal terminal_;
  std::string pending_;       // written, not shown yet
  std::string current_line_;  // shown since the last line end (a prompt and its answer)
  bool input_ended_ = false;
  bool input_waiting_ = false;  // seen waiting at the host, not taken yet
  bool skip_lf_ = false;        // a piped line ended with CR; an LF right after it belongs to it
  const Clock& clock_;
  Duration last_poll_{};
  std::chrono::microseconds wake_lateness_{0};  // how much later than asked the host wakes
  KeyDecoder keys_;
};

}  // namespace pc
