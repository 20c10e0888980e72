#include "common/shown_text.hpp"

namespace pc {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Whether the screen may be given this byte as it is where it is no part of a UTF-8
// character: printable ASCII, and the bytes from 0xA0 on (no control in any code page).
constexpr bool PlainByte(uint8_t code) {
  return (code >= 32 && code < 127) || code >= 0xA0;
}

// Whether the byte is plain wherever it stands (a byte from 0x80 to 0x9F may be part of a
// character or a control of its own).
constexpr bool AlwaysPlain(uint8_t code) {
  return PlainByte(code) && code < 0x80;
}

}  // namespace

size_t DecodeUtf8(std::string_view text, size_t at, char32_t* character) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[at + i]); };
  uint8_t lead = byte(0);
  size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
  char32_t value = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kShortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  *character = value;
  return length;
}

std::string ShownText(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size() && AlwaysPlain(static_cast<uint8_t>(bytes[i]))) ++i;
  if (i == bytes.size()) return std::string(bytes);  // most names and lines: as they are
  std::string shown(bytes.substr(0, i));
  while (i < bytes.size()) {
    auto code = static_cast<uint8_t>(bytes[i]);
    char32_t character = 0;
    size_t length = code >= 0x80 ? DecodeUtf8(bytes, i, &character) : 0;
    // A valid character's bytes go as they are, also those from 0x80 to 0x9F inside it; a
    // character from U+0080 to U+009F is a control of its own.
    if (length > 0 && character >= 0xA0) {
      shown.append(bytes.substr(i, length));
      i += length;
    } else if (length == 0 && PlainByte(code)) {
      shown.push_back(static_cast<char>(code));
      ++i;
    } else {
      for (size_t end = i + (length > 0 ? length : 1); i < end; ++i) {
        auto escaped = static_cast<uint8_t>(bytes[i]);
        shown += {'\\', 'x', kHex[escaped >> 4], kHex[escaped & 15]};
      }
    }
  }
  return shown;
}

std::string ShownBytes(std::string_view bytes) {
  std::string shown;
  for (char c : bytes) {
    auto code = static_cast<uint8_t>(c);
    if (AlwaysPlain(code)) {
      shown.push_back(c);
    } else {
      shown += {'\\', 'x', kHex[code >> 4], kHex[code & 15]};
    }
  }
  return shown;
}

std::string Counted(int64_t count, std::string_view noun) {
  std::string text = std::to_string(count);
  text.push_back(' ');
  text.append(noun);
  if (count != 1) text.push_back('s');
  return text;
}

}  // namespace pc
