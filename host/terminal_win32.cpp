#include <cstdio>
#include <string>

#include "base/run_error.hpp"
#include "base/stop_signals.hpp"
#include "host/console_keys.hpp"
#include "host/host_errors.hpp"
#include "host/host_terminal.hpp"
#include "host/win32_support.hpp"

namespace pc {

struct HostTerminal::State {
  HANDLE keyboard = nullptr;
  HANDLE screen = nullptr;
  bool keyboard_is_console = false;
  bool screen_is_console = false;
  bool screen_has_sequences = false;  // the console understands ESC [ sequences
  DWORD keyboard_mode = 0;
  DWORD screen_mode = 0;
  DWORD keyboard_type = FILE_TYPE_UNKNOWN;
  ConsoleKeyTranslator translator;
};

namespace {

ConsoleKeyEvent EventOf(const KEY_EVENT_RECORD& key) {
  return {.key_down = key.bKeyDown != FALSE,
          .repeat_count = key.wRepeatCount,
          .virtual_key = key.wVirtualKeyCode,
          .scan_code = key.wVirtualScanCode,
          .character = static_cast<char16_t>(key.uChar.UnicodeChar),
          .control_keys = key.dwControlKeyState};
}

// How many bytes a pipe holds now; -1 at its end, -2 where it cannot be asked (a Unix pipe
// under wine).
long long PipeBytes(HANDLE pipe) {
  DWORD available = 0;
  if (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return available;
  return GetLastError() == ERROR_BROKEN_PIPE ? -1 : -2;
}

// Whether a file given as standard input has bytes left after its position.
bool FileBytesLeft(HANDLE file) {
  LARGE_INTEGER zero{}, position{}, size{};
  return SetFilePointerEx(file, zero, &position, FILE_CURRENT) && GetFileSizeEx(file, &size) &&
         position.QuadPart < size.QuadPart;
}

}  // namespace

HostTerminal::HostTerminal() : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.keyboard = GetStdHandle(STD_INPUT_HANDLE);
  s.screen = GetStdHandle(STD_OUTPUT_HANDLE);
  s.keyboard_type = GetFileType(s.keyboard);
  if (GetConsoleMode(s.keyboard, &s.keyboard_mode)) {
    s.keyboard_is_console = true;
    // Keys one at a time, no echo; Ctrl-C stays a stop (processed input).
    DWORD mode = (s.keyboard_mode | ENABLE_PROCESSED_INPUT) &
                 ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                                     ENABLE_WINDOW_INPUT);
    SetConsoleMode(s.keyboard, mode);
  }
  if (GetConsoleMode(s.screen, &s.screen_mode)) {
    s.screen_is_console = true;
    s.screen_has_sequences = SetConsoleMode(
        s.screen, s.screen_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

HostTerminal::~HostTerminal() {
  State& s = *state_;
  if (s.keyboard_is_console) SetConsoleMode(s.keyboard, s.keyboard_mode);
  if (s.screen_is_console) SetConsoleMode(s.screen, s.screen_mode);
}

bool HostTerminal::ScreenIsTerminal() const {
  return state_->screen_is_console;
}
bool HostTerminal::KeyboardIsTerminal() const {
  return state_->keyboard_is_console;
}

bool HostTerminal::TakeContinued() {
  return false;  // a Windows console program is never stopped and continued
}

std::string_view HostTerminal::LineEnd() {
  return "\r\n";
}

void HostTerminal::Write(std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    if (done > 0) CheckStop();
    DWORD put = 0;
    if (!WriteFile(state_->screen, text.data() + done, static_cast<DWORD>(text.size() - done), &put,
                   nullptr))
      ThrowIoError(static_cast<int>(GetLastError()), SourceSite::current());
    done += put;
  }
}

void HostTerminal::Clear() {
  State& s = *state_;
  if (s.screen_has_sequences) return Write("\x1b[H\x1b[2J");
  // An older console: blank every cell, then the cursor top left.
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(s.screen, &info)) return;
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD written = 0;
  COORD home{0, 0};
  FillConsoleOutputCharacterW(s.screen, L' ', cells, home, &written);
  FillConsoleOutputAttribute(s.screen, info.wAttributes, cells, home, &written);
  SetConsoleCursorPosition(s.screen, home);
}

HostTerminal::Input HostTerminal::Take(KeyDecoder& keys, std::chrono::microseconds timeout) {
  State& s = *state_;
  auto until = std::chrono::steady_clock::now() + timeout;
  auto left = [&] {
    if (timeout.count() < 0) return -1ll;
    auto rest = std::chrono::duration_cast<std::chrono::microseconds>(
        until - std::chrono::steady_clock::now());
    return rest.count() < 0 ? 0ll : static_cast<long long>(rest.count());
  };
  if (s.keyboard_is_console) {
    for (;;) {
      if (win32::WaitFor(&s.keyboard, 1, left()) != 0) return Input::kNothing;
      INPUT_RECORD record;
      DWORD got = 0;
      if (!ReadConsoleInputW(s.keyboard, &record, 1, &got)) return Input::kEnded;
      if (got == 1 && record.EventType == KEY_EVENT) {
        size_t before = keys.Size();
        s.translator.Translate(EventOf(record.Event.KeyEvent), keys);
        if (keys.Size() > before) return Input::kTaken;
      }
      if (left() == 0) return Input::kNothing;
    }
  }
  if (s.keyboard_type == FILE_TYPE_PIPE) {
    // A pipe cannot be waited on: it is looked at until a byte is there.
    for (;;) {
      long long bytes = PipeBytes(s.keyboard);
      if (bytes == -1) return Input::kEnded;
      if (bytes != 0) break;  // a byte, or a pipe that can only be read
      long long rest = left();
      if (rest == 0) return Input::kNothing;
      win32::WaitFor(nullptr, 0, rest < 0 || rest > 5000 ? 5000 : rest);
      if (PendingStopSignal() != 0) return Input::kNothing;
    }
  }
  uint8_t byte;
  DWORD got = 0;
  if (!ReadFile(s.keyboard, &byte, 1, &got, nullptr) || got == 0) return Input::kEnded;
  keys.FeedRaw(byte);
  return Input::kTaken;
}

HostTerminal::Look HostTerminal::LookForInput(KeyDecoder&) {
  State& s = *state_;
  if (s.keyboard_is_console) {
    // Records that are no key press (a release, Shift alone, the mouse, focus, size) are
    // read away; then the next one is looked at without taking it.
    for (;;) {
      INPUT_RECORD record;
      DWORD got = 0;
      if (!PeekConsoleInputW(s.keyboard, &record, 1, &got) || got == 0) return Look::kNothing;
      if (record.EventType == KEY_EVENT &&
          ConsoleKeyTranslator::GivesKeys(EventOf(record.Event.KeyEvent)))
        return Look::kWaiting;
      ReadConsoleInputW(s.keyboard, &record, 1, &got);
    }
  }
  switch (s.keyboard_type) {
    case FILE_TYPE_PIPE: {
      long long bytes = PipeBytes(s.keyboard);
      return bytes == -1 ? Look::kEnded : bytes > 0 ? Look::kWaiting : Look::kNothing;
    }
    case FILE_TYPE_DISK:
      return FileBytesLeft(s.keyboard) ? Look::kWaiting : Look::kEnded;
    default:  // the null device, or something that gives no keys
      return Look::kEnded;
  }
}

void HostTerminal::WaitForKeyboard(std::chrono::microseconds longest) {
  State& s = *state_;
  if (s.keyboard_is_console) {
    win32::WaitFor(&s.keyboard, 1, longest.count());
  } else {
    win32::WaitFor(nullptr, 0, longest.count());
  }
}

void WriteStandardError(std::string_view text) {
  HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(errors, &mode)) {
    // Redirected: through the C runtime, which writes it as it always did.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    return;
  }
  // The C runtime writes a console a byte at a time (so wine shows a UTF-8 character as
  // several): the whole message goes in one write, with the console's line ends.
  std::fflush(stderr);
  std::string lines;
  lines.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') lines.push_back('\r');
    lines.push_back(c);
  }
  DWORD put = 0;
  for (size_t done = 0; done < lines.size(); done += put) {
    if (!WriteFile(errors, lines.data() + done, static_cast<DWORD>(lines.size() - done), &put,
                   nullptr) ||
        put == 0)
      return;  // a message that cannot be shown is not worth a failed run
  }
}

void SleepUnlessStopped(std::chrono::microseconds duration) {
  auto until = std::chrono::steady_clock::now() + duration;
  for (;;) {
    CheckStop();
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    win32::WaitFor(nullptr, 0, left.count());
  }
}

}  // namespace pc
