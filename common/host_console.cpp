#include "common/host_console.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/run_error.hpp"
#include "base/stop_signals.hpp"
#include "common/messages.hpp"

namespace pc {
namespace {

// How long the rest of an escape sequence may take to arrive after its Esc.
constexpr std::chrono::microseconds kEscapeWait{30000};
// The keyboard is asked at most this often whether a key is waiting.
constexpr std::chrono::microseconds kPollInterval{1000};
// More than this is no wake-up latency but a busy machine, and is not learned.
constexpr std::chrono::microseconds kMostLateness{500};

// Screen output is gathered up to this much, then shown.
constexpr size_t kLongestPending = 4096;

// The console whose gathered output goes before a message on standard error.
HostConsole* gathering_console = nullptr;

}  // namespace

void SayOnStandardError(std::string_view line) {
  if (gathering_console) {
    try {
      gathering_console->Flush();
    } catch (const RunError&) {
      // A screen that fails shows nothing more; the message still goes.
    }
  }
  std::string text(line);
  text.push_back('\n');
  WriteStandardError(text);
}

void SayOnStandardError(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::string text = lines[0];
  for (size_t i = 1; i < lines.size(); ++i) (text += '\n') += lines[i];
  SayOnStandardError(text);
}

namespace {
std::vector<std::string>& LinesForTheEnd() {
  static std::vector<std::string> lines;
  return lines;
}
}  // namespace

void SayWhenTheRunEnds(std::string line) {
  LinesForTheEnd().push_back(std::move(line));
}

void SayWhatTheRunLeft() {
  std::vector<std::string> lines;
  lines.swap(LinesForTheEnd());
  for (const std::string& line : lines) SayOnStandardError(line);
}

HostConsole::HostConsole(const Clock& clock) : clock_(clock) {
  gathering_console = this;
}

HostConsole::~HostConsole() {
  if (gathering_console == this) gathering_console = nullptr;
  try {
    Flush();
  } catch (...) {
    // The screen itself failed at the very end; the exit code tells.
  }
}

void HostConsole::WriteText(std::string_view text) {
  CheckStop();
  pending_.append(text);
  if (pending_.size() >= kLongestPending) Flush();
}

void HostConsole::Flush() {
  if (pending_.empty()) return;
  std::string text;
  text.swap(pending_);  // whatever happens, these bytes are not shown twice
  size_t line_end = text.rfind('\n');
  if (line_end == std::string::npos) {
    current_line_ += text;
  } else {
    current_line_.assign(text, line_end + 1);
  }
  if (current_line_.size() > kLongestPending)
    current_line_.erase(0, current_line_.size() - kLongestPending);
  terminal_.Write(text);
}

void HostConsole::ShowLineAgainAfterContinue() {
  // After fg the shell has written its own line: the prompt and what was typed so far are
  // shown again, as readline does.
  if (terminal_.TakeContinued() && !current_line_.empty()) terminal_.Write(current_line_);
}

void HostConsole::ClearScreen() {
  CheckStop();
  if (terminal_.ScreenIsTerminal()) {
    Flush();
    terminal_.Clear();
    current_line_.clear();
  }
}

bool HostConsole::TakeInput(std::chrono::microseconds timeout) {
  if (input_ended_) return false;
  HostTerminal::Input got = terminal_.Take(keys_, timeout);
  CheckStop();
  if (got == HostTerminal::Input::kNothing) return false;
  input_waiting_ = false;  // what was seen waiting is taken now
  if (got == HostTerminal::Input::kEnded) {
    input_ended_ = true;
    keys_.FlushPartial();
    return false;
  }
  return true;
}

bool HostConsole::InputWaiting() {
  if (!keys_.Empty()) return true;
  if (input_waiting_ || input_ended_) return input_waiting_;
  switch (terminal_.LookForInput(keys_)) {
    case HostTerminal::Look::kWaiting:
      input_waiting_ = keys_.Empty();  // a byte taken to tell it from the end is a key now
      break;
    case HostTerminal::Look::kEnded:
      input_ended_ = true;
      keys_.FlushPartial();
      break;
    case HostTerminal::Look::kNothing:
      break;
  }
  return input_waiting_ || !keys_.Empty();
}

// Makes sure a whole key is decoded if one can be had within timeout.
bool HostConsole::NextKeyReady(std::chrono::microseconds timeout) {
  if (keys_.Empty() && !keys_.HasPartial()) TakeInput(timeout);
  // The rest of an escape sequence comes at once or not at all.
  while (keys_.Empty() && keys_.HasPartial()) {
    if (!TakeInput(kEscapeWait)) keys_.FlushPartial();
  }
  return !keys_.Empty();
}

bool HostConsole::KeyWaiting() {
  CheckStop();
  if (!keys_.Empty() || input_waiting_) return true;
  Duration now = clock_.Now();
  if (now - last_poll_ < kPollInterval) return false;
  last_poll_ = now;
  return InputWaiting();
}

int HostConsole::GetKey() {
  Flush();  // what was written is seen before the wait
  for (;;) {
    CheckStop();
    ShowLineAgainAfterContinue();
    if (NextKeyReady(std::chrono::microseconds(-1))) return keys_.Pop();
    // No key can ever come: end the run as Ctrl-C does.
    if (input_ended_) throw Break{};
  }
}

std::string HostConsole::ReadLine() {
  Flush();
  if (terminal_.KeyboardIsTerminal()) return Console::ReadLine();
  std::string line;
  for (;;) {
    CheckStop();
    if (keys_.Empty() && !TakeInput(std::chrono::microseconds(-1)) && input_ended_) return line;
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

void HostConsole::Pause(std::chrono::milliseconds duration) {
  Flush();
  SleepUnlessStopped(duration);
}

bool HostConsole::WaitForKey(std::chrono::microseconds longest) {
  CheckStop();
  Flush();
  if (!keys_.Empty() || input_waiting_) return true;
  if (input_ended_) {
    SleepUnlessStopped(longest);
    return false;
  }
  // The host wakes a rest a little late (tens of microseconds); asking for that much less
  // ends it on time, so that a byte waiting for the end of the one before goes out at once.
  auto planned = longest - wake_lateness_;
  if (planned < longest / 2) planned = longest;  // too short to shorten: no near-spinning
  Duration start = clock_.Now();
  terminal_.WaitForKeyboard(planned);
  CheckStop();
  last_poll_ = clock_.Now();
  bool key = InputWaiting();
  if (!key) {
    auto late = std::chrono::duration_cast<std::chrono::microseconds>(last_poll_ - start) - planned;
    // Learned low rather than on average: a rest that ends early costs a second rest.
    if (late.count() >= 0 && late < kMostLateness)
      wake_lateness_ +=
          late < wake_lateness_ ? (late - wake_lateness_) / 2 : (late - wake_lateness_) / 64;
  }
  return key;
}

}  // namespace pc
