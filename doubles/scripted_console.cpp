/*
 * Plays keyboard and waiting time for a test from two key queues and an optional manual clock.
 * Each look at the keyboard checks for a stop and then runs the test's hook, so keys added by the
 * hook count in that same look. GetKey draws on answers_ only when keys_ is empty.
 */
#include "doubles/scripted_console.hpp"

#include "base/run_error.hpp"
#include "base/stop_signals.hpp"

namespace pc::testing {

void ScriptedConsole::Look() {
  CheckStop();
  if (on_keyboard_look) on_keyboard_look();
}

bool ScriptedConsole::KeyWaiting() {
  Look();
  return !keys_.empty();
}

int ScriptedConsole::GetKey() {
  Look();
  if (keys_.empty() && !answers_.empty()) {
    keys_.push_back(answers_.front());
    answers_.pop_front();
  }
  if (keys_.empty()) throw Break{};
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

void ScriptedConsole::Pause(std::chrono::milliseconds duration) {
  CheckStop();
  paused_ += duration;
  if (clock_) clock_->Advance(duration);
}

bool ScriptedConsole::WaitForKey(std::chrono::microseconds longest) {
  Look();
  // Without a key the whole wait passes at once on the manual clock; with one, no time passes.
  if (keys_.empty() && clock_) clock_->Advance(longest);
  return !keys_.empty();
}

void ScriptedConsole::Answer(std::string_view keys) {
  // The cast keeps characters above 127 from becoming negative key codes.
  for (char c : keys) answers_.push_back(static_cast<unsigned char>(c));
}

void ScriptedConsole::Type(std::string_view keys) {
  for (char c : keys) keys_.push_back(static_cast<unsigned char>(c));
}

}  // namespace pc::testing
