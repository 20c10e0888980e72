#pragma once
// A pocket computer's table of characters: the character each code shows (as UTF-8), the code
// of a Unicode character, and the PocketTools placeholder of a code ("[PI]", "[hh]"). A model
// gives its glyphs beyond printable ASCII; nothing here knows a file, a console or a port.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pc::basic {

// A code beyond printable ASCII that the font draws as a character of its own.
struct Glyph {
  uint8_t code;
  char32_t character;
  std::string_view placeholder;  // its name among the placeholders, or empty: [hh]
};

// The facts of a table: printable ASCII shows as itself where no glyph takes its code; a run
// of codes shows a run of Unicode characters (the half-width katakana); the glyphs; and
// characters that the font draws alike (capital pi for pi), which are read as that code but
// never written.
struct CharacterFacts {
  std::span<const Glyph> glyphs;
  uint8_t run_first = 0, run_last = 0;  // codes run_first to run_last show run_start on
  char32_t run_start = 0;
  std::span<const Glyph> also;
};

class CharacterTable {
 public:
  // Never blocks. Builds the table of every code's character.
  explicit CharacterTable(const CharacterFacts& facts);

  // Never blocks, changes nothing, for all below. The character a code shows, as UTF-8, or
  // none for a code without a glyph worth a character.
  std::optional<std::string_view> CharacterOfCode(uint8_t code) const;
  // The code of a Unicode character, or none.
  std::optional<uint8_t> CodeOfCharacter(char32_t character) const;
  // The PocketTools placeholder of a code: its name ("[PI]") or "[hh]" (two upper-case hex
  // digits).
  std::string PlaceholderOfCode(uint8_t code) const;
  // The glyphs that have a placeholder name of their own.
  std::span<const Glyph> Glyphs() const { return facts_.glyphs; }

 private:
  CharacterFacts facts_;
  std::array<std::string, 256> characters_;
};

// Never blocks. A byte as two upper-case hex digits ("FB"), as the machines' codes are written.
std::string HexDigits(uint8_t code);

}  // namespace pc::basic
