/*
 * Translates PC-1360 codes to UTF-8 and placeholders, Unicode characters back to codes, and words
 * how a stored program size fits the RAM cards. The glyph list serves both directions: the table
 * built on first use reads it for code to character, while the way back works out the ASCII and
 * katakana ranges by arithmetic and searches the list for the rest. The card answers rest on
 * kRamCards rising in size.
 */
#include "basic/pc1360.hpp"

#include <array>

namespace pc::basic {
namespace {

struct Glyph {
  uint8_t code;
  char32_t character;
  std::string_view placeholder;  // empty: [hh]
};

// Beyond ASCII, as the machine's font draws them (PocketTools' and PockEmul's mapping).
constexpr Glyph kNamedGlyphs[] = {
    {0x5C, U'\u00A5', "[Y]"},     {0xF1, U'\u5E74', ""},          {0xF2, U'\u6708', ""},
    {0xF3, U'\u65E5', ""},        {0xF4, U'\u5186', ""},          {0xF5, U'\u2660', "[SPADE]"},
    {0xF6, U'\u2665', "[HEART]"}, {0xF7, U'\u2666', "[DIAMOND]"}, {0xF8, U'\u2663', "[CLUB]"},
    {0xF9, U'\u25A0', "[FUL]"},   {0xFA, U'\u25A1', "[INS]"},     {0xFB, U'\u03C0', "[PI]"},
    {0xFC, U'\u221A', "[SQR]"},
};

std::string Utf8Of(char32_t c) {
  std::string text;
  if (c < 0x80) {
    text.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // U+03C0 gives 0xC0 | 0x0F = 0xCF, then 0x80 | 0x00 = 0x80.
    text.push_back(static_cast<char>(0xC0 | (c >> 6)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    // Three bytes reach up to U+FFFF, which covers the characters passed here; a larger value
    // would need a fourth byte.
    text.push_back(static_cast<char>(0xE0 | (c >> 12)));
    text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return text;
}

// The character of every code, as UTF-8; empty for a code without one.
const std::array<std::string, 256>& CharacterTable() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> characters;
    for (int code = 0x20; code < 0x7F; ++code)
      characters[code] = std::string(1, static_cast<char>(code));
    for (int code = 0xA1; code <= 0xDF; ++code)  // half-width katakana
      characters[code] = Utf8Of(static_cast<char32_t>(0xFF61 + (code - 0xA1)));
    // Must follow the ASCII loop: it replaces the backslash stored at 0x5C with the yen sign.
    for (const Glyph& glyph : kNamedGlyphs) characters[glyph.code] = Utf8Of(glyph.character);
    return characters;
  }();
  return table;
}

// "a 16 KB card", "an 8 KB card": the article as the number is spoken.
std::string CardOf(int kilobytes) {
  std::string number = std::to_string(kilobytes);
  bool vowel = number[0] == '8' || kilobytes == 11 || kilobytes == 18;
  return (vowel ? "an " : "a ") + number + " KB card";
}

}  // namespace

std::string MemoryFit(int64_t program_bytes) {
  const RamCard& smallest = kRamCards[0];
  if (program_bytes <= smallest.program_bytes)
    return "fits every card (" + std::to_string(smallest.kilobytes) +
           " KB card: " + Counted(smallest.program_bytes - program_bytes, "byte") + " left)";
  // The first card that holds the program is the smallest that does: 7000 bytes pass over 414,
  // 2462 and 6558 and stop at 14750, which leaves 7750.
  for (const RamCard& card : kRamCards)
    if (program_bytes <= card.program_bytes)
      return "needs " + CardOf(card.kilobytes) + " (" +
             Counted(card.program_bytes - program_bytes, "byte") + " left for variables)";
  const RamCard& largest = kRamCards[std::size(kRamCards) - 1];
  return "more than " + CardOf(largest.kilobytes) + " holds (" +
         std::to_string(largest.program_bytes) + " bytes)";
}

std::string MemoryFitLine(const std::string& name, int64_t program_bytes) {
  return ShownText(name) + ": stored in " + Counted(program_bytes, "byte") + ": " +
         MemoryFit(program_bytes);
}

bool LargerThanEveryCard(int64_t program_bytes) {
  return program_bytes > kRamCards[std::size(kRamCards) - 1].program_bytes;
}

// The view points into the static table, so it stays valid after the return.
std::optional<std::string_view> CharacterOfCode(uint8_t code) {
  const std::string& character = CharacterTable()[code];
  if (character.empty()) return std::nullopt;
  return std::string_view(character);
}

std::string HexDigits(uint8_t code) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string{kHex[code >> 4], kHex[code & 15]};
}

// 0xF1 has a glyph but an empty placeholder, so it falls through to [F1].
std::string PlaceholderOfCode(uint8_t code) {
  for (const Glyph& glyph : kNamedGlyphs)
    if (glyph.code == code && !glyph.placeholder.empty()) return std::string(glyph.placeholder);
  // Built by appending: g++ 12 -O3 warns falsely about "literal" + std::string.
  std::string placeholder(1, '[');
  placeholder.append(HexDigits(code)).push_back(']');
  return placeholder;
}

std::optional<uint8_t> CodeOfCharacter(char32_t character) {
  // The backslash is left out because 0x5C shows the yen sign, which finds that code in the glyph
  // list below.
  if (character >= 0x20 && character < 0x7F && character != U'\\')
    return static_cast<uint8_t>(character);
  // U+FF9F, the last of the range, gives 0xA1 + 0x3E = 0xDF.
  if (character >= 0xFF61 && character <= 0xFF9F)
    return static_cast<uint8_t>(0xA1 + (character - 0xFF61));
  if (character == U'\u03A0') return 0xFB;  // the font draws a capital pi
  for (const Glyph& glyph : kNamedGlyphs)
    if (glyph.character == character) return glyph.code;
  return std::nullopt;
}

}  // namespace pc::basic
