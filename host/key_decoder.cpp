/*
 * Decodes a terminal's byte stream one byte at a time into a queue of PC key codes. Bytes from an
 * ESC on gather in partial_ until a final byte completes the sequence, and FinishSequence then
 * turns it into a 0 and a scan code. Between calls partial_length_ tells where decoding stands: at
 * 0 the next byte starts a new key. A caller has to use FlushPartial once input pauses, since
 * until then a lone Esc looks like the start of a sequence.
 */
#include "host/key_decoder.hpp"

#include "base/pc_keys.hpp"

namespace pc {
namespace {

constexpr uint8_t kEsc = 27;

// xterm's modifier parameter: 2 Shift, 3 Alt, 5 Ctrl (combinations count as the strongest).
Modifier ModifierFromParameter(int parameter) {
  switch (parameter) {
    case 2:
      return kShift;
    case 3:
    case 4:
      return kAlt;
    case 5:
    case 6:
    case 7:
    case 8:
      return kCtrl;
    default:
      return kPlain;
  }
}

bool IsFinalByte(uint8_t c) {
  return c >= 0x40 && c <= 0x7E;
}

}  // namespace

void KeyDecoder::Feed(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) FeedByte(bytes[i]);
}

uint8_t KeyDecoder::Pop() {
  uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::PushSpecial(int scan_code) {
  // A scan code of 0 stands for no key; queuing it would leave zeros that a reader takes for a
  // special key.
  if (scan_code <= 0) return;
  keys_.push_back(0);
  keys_.push_back(static_cast<uint8_t>(scan_code));
}

void KeyDecoder::FeedByte(uint8_t byte) {
  if (partial_length_ == 0) {
    if (byte == kEsc) {
      partial_[partial_length_++] = byte;
    } else if (byte == 127 || byte == 8) {
      keys_.push_back(8);
    } else if (byte == 0) {
      PushSpecial(3);  // Ctrl-@ is a special key on the PC (0, 3), never a lone 0
    } else {
      keys_.push_back(byte);
    }
    return;
  }
  if (partial_length_ == 1) {  // after ESC
    if (byte == '[' || byte == 'O') {
      partial_[partial_length_++] = byte;
      return;
    }
    partial_length_ = 0;
    if (byte == kEsc) {  // Esc pressed twice: the first is a lone Esc
      keys_.push_back(kEsc);
      // The second ESC stays open, as it may begin a sequence: ESC ESC [ A gives 27, then 0 and
      // 72.
      partial_[partial_length_++] = byte;
      return;
    }
    int scan = AltScan(byte);
    if (scan != 0) {
      PushSpecial(scan);
    } else {
      // No Alt key has this byte, so the Esc counts on its own. The byte is fed afresh;
      // partial_length_ is already 0, so this recurses only once.
      keys_.push_back(kEsc);
      FeedByte(byte);
    }
    return;
  }
  if (partial_length_ >= kMaxSequence) {  // runaway sequence: drop it
    partial_length_ = 0;
    return;
  }
  partial_[partial_length_++] = byte;
  // '[' is itself in the final byte range, so without this ESC [ [ A would end early and leave the
  // A as a typed letter.
  bool linux_console_function = partial_length_ == 3 && partial_[1] == '[' && byte == '[';
  if (linux_console_function) return;  // ESC [ [ A..E
  bool done = partial_[1] == 'O' ? true : IsFinalByte(byte);
  if (done) FinishSequence();
}

void KeyDecoder::FinishSequence() {
  const uint8_t* body = partial_ + 2;  // after ESC and its introducer
  // At least 1, since a sequence is finished from its third byte on at the earliest.
  size_t length = partial_length_ - 2;
  uint8_t introducer = partial_[1];
  uint8_t final_byte = body[length - 1];
  partial_length_ = 0;

  // Parameters of a CSI sequence: numbers separated by ';'.
  int parameters[4] = {0, 0, 0, 0};
  int parameter_count = 0;
  if (introducer == '[') {
    if (length >= 2 && body[0] == '[') {  // Linux console F1 to F5
      if (final_byte >= 'A' && final_byte <= 'E')
        PushSpecial(FunctionScan(final_byte - 'A' + 1, kPlain));
      return;
    }
    int value = 0;
    bool any = false;
    for (size_t i = 0; i + 1 < length; ++i) {
      uint8_t c = body[i];
      if (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        // Up to 13 digits fit into partial_ before the final byte, enough to overflow a 32-bit int
        // without this cap.
        if (value > 1000) value = 1000;
        any = true;
      } else if (c == ';') {
        if (parameter_count < 4) parameters[parameter_count++] = value;
        value = 0;
        any = false;
      } else {
        return;  // not a key sequence we know
      }
    }
    if ((any || parameter_count > 0) && parameter_count < 4) parameters[parameter_count++] = value;
  }
  // ESC [ 1 ; 5 C gives the parameters 1 and 5, thus Ctrl with the right arrow; ESC [ C has none
  // and is plain.
  Modifier modifier = parameter_count >= 2 ? ModifierFromParameter(parameters[1]) : kPlain;

  switch (final_byte) {
    case 'A':
      return PushSpecial(NavScan(kUp, modifier));
    case 'B':
      return PushSpecial(NavScan(kDown, modifier));
    case 'C':
      return PushSpecial(NavScan(kRight, modifier));
    case 'D':
      return PushSpecial(NavScan(kLeft, modifier));
    case 'H':
      return PushSpecial(NavScan(kHome, modifier));
    case 'F':
      return PushSpecial(NavScan(kEnd, modifier));
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return PushSpecial(FunctionScan(final_byte - 'P' + 1, modifier));
    case '~':
      break;
    default:
      return;
  }
  if (introducer != '[' || parameter_count == 0) return;
  switch (parameters[0]) {
    case 1:
    case 7:
      return PushSpecial(NavScan(kHome, modifier));
    case 2:
      return PushSpecial(NavScan(kIns, modifier));
    case 3:
      return PushSpecial(NavScan(kDel, modifier));
    case 4:
    case 8:
      return PushSpecial(NavScan(kEnd, modifier));
    case 5:
      return PushSpecial(NavScan(kPgUp, modifier));
    case 6:
      return PushSpecial(NavScan(kPgDn, modifier));
    // The numbers skip 16 and 22, hence three offsets: 15 is F5, 17 is F6, 21 is F10 and 23 is
    // F11.
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return PushSpecial(FunctionScan(parameters[0] - 10, modifier));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return PushSpecial(FunctionScan(parameters[0] - 11, modifier));
    case 23:
    case 24:
      return PushSpecial(FunctionScan(parameters[0] - 12, modifier));
    default:
      return;
  }
}

void KeyDecoder::FlushPartial() {
  if (partial_length_ == 0) return;
  size_t length = partial_length_;
  // Holds an older byte when only ESC is pending, so it is used only at length 2.
  uint8_t second = partial_[1];
  partial_length_ = 0;
  if (length == 1) {
    keys_.push_back(kEsc);
  } else if (length == 2) {
    PushSpecial(AltScan(second));  // Alt-[ or Alt-O
  }
  // A longer unfinished sequence is dropped.
}

}  // namespace pc
