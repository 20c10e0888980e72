/*
 * Translates between one-byte character codes and Unicode in both directions. The constructor
 * spells the characters out as UTF-8 once, so a lookup by code only indexes a table, while a
 * lookup by character searches the facts again.
 */
#include "basic/characters.hpp"

namespace pc::basic {
namespace {

std::string Utf8Of(char32_t c) {
  std::string text;
  if (c < 0x80) {
    text.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // The yen sign, U+00A5, becomes C2 A5: 0xC0 | 2, then 0x80 | 0x25.
    text.push_back(static_cast<char>(0xC0 | (c >> 6)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    // Three bytes carry 16 bits, so c must not exceed U+FFFF.
    text.push_back(static_cast<char>(0xE0 | (c >> 12)));
    text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return text;
}

bool PrintableAscii(char32_t c) {
  return c >= 0x20 && c < 0x7F;
}

}  // namespace

CharacterTable::CharacterTable(const CharacterFacts& facts) : facts_(facts) {
  for (int code = 0x20; code < 0x7F; ++code)
    characters_[code] = std::string(1, static_cast<char>(code));
  // A run_last of 0 means no run; the int counter lets a run end at 255 without wrapping.
  for (int code = facts.run_first; facts.run_last != 0 && code <= facts.run_last; ++code)
    characters_[code] = Utf8Of(facts.run_start + static_cast<char32_t>(code - facts.run_first));
  // Comes last, so that a glyph replaces the ASCII or run character at its code.
  for (const Glyph& glyph : facts.glyphs) characters_[glyph.code] = Utf8Of(glyph.character);
}

std::optional<std::string_view> CharacterTable::CharacterOfCode(uint8_t code) const {
  const std::string& character = characters_[code];
  // An empty entry is a code that the constructor gave no character.
  if (character.empty()) return std::nullopt;
  return std::string_view(character);
}

std::optional<uint8_t> CharacterTable::CodeOfCharacter(char32_t character) const {
  for (const Glyph& glyph : facts_.glyphs)
    if (glyph.character == character) return glyph.code;
  // Searched after the glyphs, so a character in both lists gets its glyph's code.
  for (const Glyph& glyph : facts_.also)
    if (glyph.character == character) return glyph.code;
  // ASCII is itself, but where a glyph takes its code (the yen sign for the backslash).
  if (PrintableAscii(character)) {
    const auto code = static_cast<uint8_t>(character);
    for (const Glyph& glyph : facts_.glyphs)
      if (glyph.code == code) return std::nullopt;
    return code;
  }
  if (facts_.run_last != 0 && character >= facts_.run_start &&
      character <= facts_.run_start + (facts_.run_last - facts_.run_first))
    return static_cast<uint8_t>(facts_.run_first + (character - facts_.run_start));
  return std::nullopt;
}

// Without a placeholder of the glyph's own, code 27 gives [1B].
std::string CharacterTable::PlaceholderOfCode(uint8_t code) const {
  for (const Glyph& glyph : facts_.glyphs)
    if (glyph.code == code && !glyph.placeholder.empty()) return std::string(glyph.placeholder);
  // Built by appending: g++ 12 -O3 warns falsely about "literal" + std::string.
  std::string placeholder(1, '[');
  placeholder.append(HexDigits(code)).push_back(']');
  return placeholder;
}

std::string HexDigits(uint8_t code) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string{kHex[code >> 4], kHex[code & 15]};
}

}  // namespace pc::basic
