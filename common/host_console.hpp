#pragma once
// The console on a host: standard output for the screen, standard input for the keyboard.
// A terminal on standard input is put in non-canonical mode without echo for the whole run
// and restored when this object goes away.
#include <chrono>
#include <memory>
#include <string>

#include "common/console.hpp"
#include "common/key_decoder.hpp"

namespace pc {

class HostConsole final : public Console {
 public:
  HostConsole();
  ~HostConsole() override;
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  void WriteText(std::string_view text) override;
  void ClearScreen() override;
  std::string ReadLine() override;
  bool KeyWaiting() override;
  int GetKey() override;
  void Pause(std::chrono::milliseconds duration) override;
  bool WaitForKey(std::chrono::microseconds longest) override;

  // Puts the terminal back as it was (also used before the process stops on Ctrl-Z) and
  // takes it over again.
  void RestoreTerminal();
  void TakeOverTerminal();

 private:
  // Reads one byte of standard input into the keys, waiting at most timeout (negative: for
  // ever). False when none came (input_ended_ tells the end of the input).
  bool ReadInput(std::chrono::microseconds timeout);
  bool NextKeyReady(std::chrono::microseconds timeout);
  // Whether a byte can be read now, without reading it; LookForInput asks the host.
  bool InputWaiting();
  bool LookForInput();

  bool keyboard_is_terminal_ = false;
  bool screen_is_terminal_ = false;
  bool input_ended_ = false;
  bool byte_waiting_ = false;  // seen waiting, not read yet
  bool skip_lf_ = false;       // a piped line ended with CR; an LF right after it belongs to it
  std::chrono::steady_clock::time_point last_poll_{};
  KeyDecoder keys_;
  struct SavedTerminal;
  std::unique_ptr<SavedTerminal> saved_;
};

}  // namespace pc
