#pragma once
// Tests on the eight bytes of a 64-bit word at once (byte 0 the lowest), each leaving the
// high bit of the bytes it finds: for the size scan, the masks and the checks alike.
#include <cstdint>
#include <string_view>

namespace pc::basic {

inline constexpr uint64_t kLow7Bits = 0x7F7F7F7F7F7F7F7Full;
inline constexpr uint64_t kHighBits = 0x8080808080808080ull;

constexpr uint64_t Repeated(uint8_t byte) {
  return 0x0101010101010101ull * byte;
}

// The bytes equal to byte, but past the lowest of them a byte one above it may be marked too:
// only the lowest mark is exact (a cheaper test for "the first one").
inline uint64_t FirstMarkOfByte(uint64_t chunk, uint8_t byte) {
  uint64_t x = chunk ^ Repeated(byte);
  return (x - Repeated(1)) & ~x & kHighBits;
}

// The letters (A-Z, a-z), every mark exact. Below 128 adding never carries into the next byte.
inline uint64_t LetterMarks(uint64_t x) {
  uint64_t folded = (x & kLow7Bits) | Repeated(0x20);  // capitals as lower case
  return (folded + Repeated(128 - 'a')) & ~(folded + Repeated(127 - 'z')) & ~x & kHighBits;
}

// The lower-case letters (a-z), every mark exact.
inline uint64_t LowerMarks(uint64_t x) {
  uint64_t low = x & kLow7Bits;
  return (low + Repeated(128 - 'a')) & ~(low + Repeated(127 - 'z')) & ~x & kHighBits;
}

// Up to eight bytes as one number, the first byte the lowest, zeros past them: as a
// little-endian load of them would give.
constexpr uint64_t PackedWord(std::string_view bytes) {
  uint64_t key = 0;
  for (size_t i = bytes.size(); i-- > 0;) key = key << 8 | static_cast<uint8_t>(bytes[i]);
  return key;
}

}  // namespace pc::basic
