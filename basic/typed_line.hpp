#pragma once
// A program line as the user typed it, for what the notes and renum say of it: its number as
// they show it ("line 10: "), and its width as the machine's editor counts it. The checks and
// renum ask these, so that both give the same verdict on a line.
#include <cstddef>
#include <string>
#include <string_view>

#include "basic/charset.hpp"

namespace pc::basic {

// Never blocks. A line-number text as the notes show it: the first 12 digits, and a mark when
// there were more (a number that long is no line number any machine takes).
std::string ShownNumber(std::string_view digits);
// Never blocks. "line 10: ", before every note on a numbered line.
std::string LineNumberPrefix(std::string_view digits);

// How a file's characters are counted as typed: each code the cable sends (with a charset),
// each UTF-8 character (a file whose bytes of 0x80 and above are all valid UTF-8 and hold a
// character of several bytes), or each byte.
enum class TypedUnits { kBytes, kUtf8Characters, kCodes };
// Never blocks. The units of a file: charset, and whether its bytes read as UTF-8.
TypedUnits UnitsOf(Charset charset, bool reads_as_utf8);
// Never blocks. Whether bytes are valid UTF-8 and hold a character of several bytes.
bool ReadsAsUtf8(std::string_view bytes);
// Never blocks. A line's width as typed, from its number on (blanks before it do not count):
// line as the file has it (without a byte order mark), sent what the machine reads of it (its
// codes, with a charset).
size_t TypedWidth(std::string_view line, std::string_view sent, TypedUnits units);

}  // namespace pc::basic
