#pragma once
// Turns the bytes a terminal sends for key presses into PC key codes: an ordinary key is its
// character code, a special key (arrows, Home, End, PgUp, PgDn, Ins, Del, F1 to F12, Alt with
// a key) is 0 followed by its PC scan code, a lone Esc is 27, and the terminal's Backspace
// (DEL or Ctrl-H) is 8.
#include <cstddef>
#include <cstdint>
#include <deque>

namespace pc {

class KeyDecoder {
 public:
  // Decodes bytes as they arrive; an escape sequence may be split across calls.
  void Feed(const uint8_t* bytes, size_t count);
  // A byte taken as one key, as it is (input that is not a terminal).
  void FeedRaw(uint8_t byte) { keys_.push_back(byte); }
  // True while the bytes fed so far end inside a possible escape sequence.
  bool HasPartial() const { return partial_length_ > 0; }
  // No more bytes are coming soon: a partial sequence counts as typed (a lone Esc is 27).
  void FlushPartial();

  // A key that a host gives whole: a character code, or 0 and a PC scan code.
  void PushKey(uint8_t key) { keys_.push_back(key); }
  void PushSpecial(int scan_code);

  bool Empty() const { return keys_.empty(); }
  size_t Size() const { return keys_.size(); }
  uint8_t Pop();

 private:
  void FeedByte(uint8_t byte);
  void FinishSequence();

  static constexpr size_t kMaxSequence = 16;
  uint8_t partial_[kMaxSequence] = {};
  size_t partial_length_ = 0;
  std::deque<uint8_t> keys_;
};

}  // namespace pc
