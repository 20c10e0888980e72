#pragma once
// The screen and the keyboard as the programs see them. The host implementation drives the
// real terminal; tests use a scripted console.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/clock.hpp"

namespace pc {

inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyBackspace = 8;
inline constexpr int kReadLineLimit = 126;  // characters a typed answer may hold

// A failing screen or keyboard is the run-time error stop (thrown from the call); a stop
// request (Ctrl-C, a termination signal) unwinds the run from any call that looks at it,
// which every call below does.
class Console {
 public:
  virtual ~Console() = default;

  // Blocks only while the screen takes the text. Writes text on the current line. A host
  // console may gather what is written and show it together, but always before it waits
  // for a key or a time, and at Flush.
  virtual void WriteText(std::string_view text) = 0;
  // Blocks only while the screen takes the text. Shows what was written so far: before a
  // long piece of work, so that the user sees what comes before it.
  virtual void Flush() {}
  // Flush before work on this many bytes, when it takes long enough for the user to wait.
  void FlushBeforeWorkOn(int64_t bytes) {
    if (bytes >= kLongWorkBytes) Flush();
  }
  static constexpr int64_t kLongWorkBytes = 1 << 20;
  // As WriteText. Writes text and ends the line.
  void WriteLine(std::string_view text = {});
  // As WriteText. Clears the screen (a terminal's; nothing where the screen is a file).
  virtual void ClearScreen() = 0;

  // Blocks for keys. One typed line: echoed, Backspace deletes a character, Esc the whole
  // line, Enter ends it, special keys are ignored, at most 126 characters.
  virtual std::string ReadLine();
  // Never blocks, takes nothing. True when a key is waiting; the key stays waiting.
  virtual bool KeyWaiting() = 0;
  // Blocks for a key. Takes one key without echo; a special key gives 0, then its scan
  // code. Where no key can ever come (input ended) the run ends as Ctrl-C ends it.
  virtual int GetKey() = 0;
  // Blocks for duration (a stop request ends it). Takes no key.
  virtual void Pause(std::chrono::milliseconds duration) = 0;
  // Blocks at most longest: until a key is waiting or the time has passed, so that a wait
  // loop rests instead of spinning. Takes no key; returns KeyWaiting().
  virtual bool WaitForKey(std::chrono::microseconds longest) = 0;

  // Never blocks, changes nothing. The clock the console's waits are measured on (the
  // host's steady clock, or a test's), for work that paces what it shows.
  virtual const Clock& Time() const { return HostSteadyClock(); }

  // Never blocks, changes nothing. The host's line end on the screen, for texts of several
  // lines written at once.
  virtual std::string_view LineEnd() const { return "\n"; }
};

// Builds one message from texts, characters and numbers (decimal, never padded).
class Text {
 public:
  Text() = default;
  Text& operator<<(std::string_view part) {
    text_.append(part);
    return *this;
  }
  Text& operator<<(char c) {
    text_.push_back(c);
    return *this;
  }
  Text& operator<<(int64_t number) {
    text_.append(std::to_string(number));
    return *this;
  }
  Text& operator<<(int number) { return *this << static_cast<int64_t>(number); }
  operator std::string_view() const { return text_; }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

}  // namespace pc
