#include "host/console_keys.hpp"

#include "base/pc_keys.hpp"

namespace pc {
namespace {

// Virtual key codes of the keys the PC has scan codes for.
enum : uint16_t {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkEscape = 0x1B,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkF1 = 0x70,
  kVkF12 = 0x7B,
};

bool NavigationKey(uint16_t virtual_key, NavKey* key) {
  switch (virtual_key) {
    case kVkUp:
      *key = kUp;
      return true;
    case kVkDown:
      *key = kDown;
      return true;
    case kVkRight:
      *key = kRight;
      return true;
    case kVkLeft:
      *key = kLeft;
      return true;
    case kVkHome:
      *key = kHome;
      return true;
    case kVkEnd:
      *key = kEnd;
      return true;
    case kVkPrior:
      *key = kPgUp;
      return true;
    case kVkNext:
      *key = kPgDn;
      return true;
    case kVkInsert:
      *key = kIns;
      return true;
    case kVkDelete:
      *key = kDel;
      return true;
    default:
      return false;
  }
}

bool AltHeld(uint32_t control) {
  return control & (console_control::kLeftAlt | console_control::kRightAlt);
}
bool CtrlHeld(uint32_t control) {
  return control & (console_control::kLeftCtrl | console_control::kRightCtrl);
}

Modifier ModifierOf(uint32_t control) {
  if (AltHeld(control)) return kAlt;
  if (CtrlHeld(control)) return kCtrl;
  if (control & console_control::kShift) return kShift;
  return kPlain;
}

// The key codes of one press, without its repeats.
void TranslateOnce(const ConsoleKeyEvent& event, char16_t* high_surrogate, KeyDecoder& keys) {
  const uint32_t control = event.control_keys;
  NavKey nav;
  if (NavigationKey(event.virtual_key, &nav) && (event.character == 0 || AltHeld(control))) {
    keys.PushSpecial(NavScan(nav, ModifierOf(control)));
    return;
  }
  if (event.virtual_key >= kVkF1 && event.virtual_key <= kVkF12) {
    keys.PushSpecial(FunctionScan(event.virtual_key - kVkF1 + 1, ModifierOf(control)));
    return;
  }
  // Alt with a key, but not AltGr (which Windows reports as right Alt with left Ctrl and
  // which gives the character it stands for: \ or @ on German layouts).
  if (AltHeld(control) && !CtrlHeld(control)) {
    uint16_t vk = event.virtual_key;
    uint8_t base = vk >= 'A' && vk <= 'Z'   ? static_cast<uint8_t>(vk - 'A' + 'a')
                   : vk >= '0' && vk <= '9' ? static_cast<uint8_t>(vk)
                   : event.character < 128  ? static_cast<uint8_t>(event.character)
                                            : 0;
    keys.PushSpecial(AltScan(base));
    return;
  }
  char32_t c = event.character;
  if (c == 0) {
    // A lone Esc, Backspace, Enter or Tab may come without its character.
    switch (event.virtual_key) {
      case kVkEscape:
      case kVkBack:
      case kVkReturn:
      case kVkTab:
        keys.PushKey(static_cast<uint8_t>(event.virtual_key));
        return;
      default:
        return;  // Shift, Ctrl, Alt, Caps Lock and the like alone
    }
  }
  if (c >= 0xD800 && c <= 0xDBFF) {  // the first half of a pair
    *high_surrogate = static_cast<char16_t>(c);
    return;
  }
  if (c >= 0xDC00 && c <= 0xDFFF) {
    if (*high_surrogate == 0) return;
    c = 0x10000 + ((static_cast<char32_t>(*high_surrogate) - 0xD800) << 10) + (c - 0xDC00);
    *high_surrogate = 0;
  }
  // UTF-8, the programs' own encoding of names.
  if (c < 0x80) {
    keys.PushKey(static_cast<uint8_t>(c));
  } else if (c < 0x800) {
    keys.PushKey(static_cast<uint8_t>(0xC0 | (c >> 6)));
    keys.PushKey(static_cast<uint8_t>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    keys.PushKey(static_cast<uint8_t>(0xE0 | (c >> 12)));
    keys.PushKey(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
    keys.PushKey(static_cast<uint8_t>(0x80 | (c & 0x3F)));
  } else {
    keys.PushKey(static_cast<uint8_t>(0xF0 | (c >> 18)));
    keys.PushKey(static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F)));
    keys.PushKey(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
    keys.PushKey(static_cast<uint8_t>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

bool ConsoleKeyTranslator::GivesKeys(const ConsoleKeyEvent& event) {
  if (!event.key_down) return false;
  KeyDecoder keys;
  char16_t high = 0xD800;  // a low half counts as a key here
  TranslateOnce(event, &high, keys);
  return !keys.Empty() || (event.character >= 0xD800 && event.character <= 0xDBFF);
}

void ConsoleKeyTranslator::Translate(const ConsoleKeyEvent& event, KeyDecoder& keys) {
  if (!event.key_down) return;
  uint16_t repeats = event.repeat_count == 0 ? 1 : event.repeat_count;
  for (uint16_t i = 0; i < repeats; ++i) TranslateOnce(event, &high_surrogate_, keys);
}

}  // namespace pc
