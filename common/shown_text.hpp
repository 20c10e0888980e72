#pragma once
// Texts that come from outside the program (a file's bytes, a name the user gave) as the screen
// and standard error show them, and the program's own words for counts.
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// Never blocks. The length of the UTF-8 sequence that starts at text[at] (its character into
// *character), or 0 when no valid one does (overlong forms and surrogates are none).
size_t DecodeUtf8(std::string_view text, size_t at, char32_t* character);

// Never blocks. bytes as the screen shows them: every byte below 32, 127, every byte 0x80 to
// 0x9F that is no part of a valid UTF-8 character, and the bytes of a UTF-8 character from
// U+0080 to U+009F (the same controls) as \xHH, so that no file and no name can move the
// cursor, clear the screen or reset the terminal; all other bytes as they are (a printable
// name or text stays exactly as given).
std::string ShownText(std::string_view bytes);
// Never blocks. bytes as a note on a file's bytes shows them: printable ASCII as itself, every
// other byte as \xHH (the bytes of a UTF-8 character one by one).
std::string ShownBytes(std::string_view bytes);

// Never blocks. A count with its noun: "1 byte", "2 bytes", "0 lines".
std::string Counted(int64_t count, std::string_view noun);

}  // namespace pc
