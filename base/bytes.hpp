#pragma once
// Byte values with a meaning in the programs' files and on the keyboard.
#include <cstdint>
#include <string_view>

namespace pc {

inline constexpr uint8_t kCr = 13;
inline constexpr uint8_t kLf = 10;
inline constexpr uint8_t kCtrlZ = 26;
// UTF-8's byte order mark, which editors such as Notepad write at a file's start.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// An ASCII letter in capitals, every other byte as it is: how keywords are compared.
inline constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace pc
