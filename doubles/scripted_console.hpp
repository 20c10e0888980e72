#pragma once
// Test double: a console for in-process tests: keys are fed when the program asks for them, the
// screen is captured as text ("\n" for a line end, "\f" for a cleared screen).
#include <deque>
#include <functional>
#include <string>

#include "base/clock.hpp"
#include "common/console.hpp"
#include "doubles/manual_clock.hpp"

namespace pc::testing {

class ScriptedConsole final : public Console {
 public:
  explicit ScriptedConsole(ManualClock* clock = nullptr) : clock_(clock) {}

  void WriteText(std::string_view text) override { screen_.append(text); }
  void ClearScreen() override { screen_.append("\f"); }
  bool KeyWaiting() override;
  int GetKey() override;  // with no key left, ends the run as Ctrl-C does
  void Pause(std::chrono::milliseconds duration) override;
  bool WaitForKey(std::chrono::microseconds longest) override;
  const Clock& Time() const override { return clock_ ? *clock_ : HostSteadyClock(); }

  // Keys that are waiting from the start (each character one key).
  void Type(std::string_view keys);
  void PressKey(int code) { keys_.push_back(code); }
  // Keys the user types only once the program waits for a key (GetKey): they are never
  // seen waiting by KeyWaiting before that.
  void Answer(std::string_view keys);
  // Called whenever the program looks at the keyboard; lets a test press a key mid-run.
  std::function<void()> on_keyboard_look;

  const std::string& Screen() const { return screen_; }
  void ClearCapture() { screen_.clear(); }
  size_t KeysLeft() const { return keys_.size() + answers_.size(); }
  std::chrono::milliseconds TotalPause() const { return paused_; }

 private:
  void Look();

  ManualClock* clock_;
  std::deque<int> keys_;
  std::deque<int> answers_;
  std::string screen_;
  std::chrono::milliseconds paused_{0};
};

}  // namespace pc::testing
