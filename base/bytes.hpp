#pragma once
// Byte values with a meaning in the programs' files and on the keyboard.
#include <cstdint>

namespace pc {

inline constexpr uint8_t kCr = 13;
inline constexpr uint8_t kLf = 10;
inline constexpr uint8_t kCtrlZ = 26;

}  // namespace pc
