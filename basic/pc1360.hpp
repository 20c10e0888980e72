#pragma once
// What the PC-1360 itself takes: the memory its RAM cards leave for a program, the line
// numbers and line lengths its editor takes, and its character set. The figures are those
// of the project's notes on the pocket computer (Lehmayr's PC-1360 pages, the PockEmul and
// PocketTools sources); nothing here knows a console or a port.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/shown_text.hpp"

namespace pc::basic {

// A RAM card in slot 1 and the bytes it leaves for the program and its variables (the card
// less 1,634 bytes for the system, A-Z and the reserve area).
struct RamCard {
  int kilobytes;
  int64_t program_bytes;
};
inline constexpr RamCard kRamCards[] = {{2, 414}, {4, 2462}, {8, 6558}, {16, 14750}, {32, 31134}};

inline constexpr int kLowestLineNumber = 1;
inline constexpr int kHighestLineNumber = 65279;
inline constexpr size_t kEditableLine = 80;  // characters, the line number included
// Bytes of a line's body: its length byte holds the body and the final 0x0D, at most 255.
inline constexpr size_t kStorableLine = 254;

// How a program that the machine stores in that many bytes fits: "needs a 16 KB card (7750
// bytes left for variables)", "fits every card (2 KB card: 145 bytes left)", or "more than a
// 32 KB card holds (31134 bytes)".
std::string MemoryFit(int64_t program_bytes);
// The same as a line of its own: "NAME: stored in 7000 bytes: needs a 16 KB card (...)".
std::string MemoryFitLine(const std::string& name, int64_t program_bytes);
// Whether it is larger than the largest card holds.
bool LargerThanEveryCard(int64_t program_bytes);

// The character a PC-1360 code shows, as UTF-8, or none for a code without a glyph worth a
// character (0x00-0x1F, 0x7F, 0x80-0xA0, 0xE0-0xF0, 0xFD-0xFF). ASCII shows as itself but
// 0x5C, the yen sign.
std::optional<std::string_view> CharacterOfCode(uint8_t code);
// Never blocks. A byte as two upper-case hex digits ("FB"), as PC-1360 codes are written.
std::string HexDigits(uint8_t code);
// The PocketTools placeholder of a code: "[PI]", "[Y]", "[SPADE]", ... and "[hh]" (two
// upper-case hex digits) for every code without a name of its own but printable ASCII.
std::string PlaceholderOfCode(uint8_t code);
// The PC-1360 code of a Unicode character, or none: printable ASCII but the backslash, and
// the characters of the table (both pi and capital pi give 0xFB).
std::optional<uint8_t> CodeOfCharacter(char32_t character);

// Never blocks. The length of the UTF-8 sequence that starts at text[at], as common/ reads it.
using pc::DecodeUtf8;

}  // namespace pc::basic
