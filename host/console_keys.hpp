#pragma once
// Turns the key events of a Windows console (as ReadConsoleInputW gives them) into PC key
// codes: characters as they are typed (UTF-8 bytes), special keys as 0 and the PC scan code,
// a lone Esc 27, Backspace 8, Enter 13. A pure function of the event, so it is tested on any
// host.
#include <cstdint>

#include "host/key_decoder.hpp"

namespace pc {

// The fields of a console KEY_EVENT_RECORD.
struct ConsoleKeyEvent {
  bool key_down = true;
  uint16_t repeat_count = 1;
  uint16_t virtual_key = 0;
  uint16_t scan_code = 0;
  char16_t character = 0;
  uint32_t control_keys = 0;
};

// The console's control key state bits.
namespace console_control {
inline constexpr uint32_t kRightAlt = 0x0001, kLeftAlt = 0x0002, kRightCtrl = 0x0004,
                          kLeftCtrl = 0x0008, kShift = 0x0010, kEnhanced = 0x0100;
}

class ConsoleKeyTranslator {
 public:
  // Appends the event's key codes: nothing for a key release, or for Shift, Ctrl, Alt and
  // the like pressed alone.
  void Translate(const ConsoleKeyEvent& event, KeyDecoder& keys);
  // Whether an event gives any key: the key test reads away those that do not.
  static bool GivesKeys(const ConsoleKeyEvent& event);

 private:
  char16_t high_surrogate_ = 0;  // the first half of a character beyond 16 bits
};

}  // namespace pc
