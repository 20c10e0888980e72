/*
 * Measures a typed line for messages and width checks. ReadsAsUtf8 judges the whole file, UnitsOf
 * turns that and the charset into a unit, and TypedWidth counts each line in it.
 */
#include "basic/typed_line.hpp"

#include <algorithm>
#include <cstring>

#include "basic/stored_line.hpp"
#include "common/shown_text.hpp"

namespace pc::basic {

std::string ShownNumber(std::string_view digits) {
  constexpr size_t kDigits = 12;
  if (digits.size() <= kDigits) return std::string(digits);
  std::string shown(digits.substr(0, kDigits));
  shown += "...";
  return shown;
}

std::string LineNumberPrefix(std::string_view digits) {
  return "line " + ShownNumber(digits) + ": ";
}

TypedUnits UnitsOf(Charset charset, bool reads_as_utf8) {
  if (charset != Charset::kNone) return TypedUnits::kCodes;
  return reads_as_utf8 ? TypedUnits::kUtf8Characters : TypedUnits::kBytes;
}

bool ReadsAsUtf8(std::string_view bytes) {
  bool several = false;
  for (size_t i = 0; i < bytes.size();) {
    // ASCII eight bytes at a time: most files are, and then nothing needs a closer look.
    uint64_t chunk = 0;
    // Copied with memcpy because the bytes may not be aligned; the mask tests the top bit of all
    // eight.
    if (i + 8 <= bytes.size() && (std::memcpy(&chunk, bytes.data() + i, 8), true) &&
        (chunk & 0x8080808080808080u) == 0) {
      i += 8;
      continue;
    }
    if (static_cast<uint8_t>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t character = 0;
    const size_t length = DecodeUtf8(bytes, i, &character);
    // One invalid sequence settles it for the whole file, which without a charset is then counted
    // in bytes.
    if (length == 0) return false;
    several = true;
    i += length;
  }
  return several;
}

size_t TypedWidth(std::string_view line, std::string_view sent, TypedUnits units) {
  size_t lead = 0;
  while (lead < line.size() && IsLineBlank(line[lead])) ++lead;
  switch (units) {
    case TypedUnits::kCodes:
      // The lead is measured in line but taken off sent; the min keeps a shorter sent from
      // wrapping below zero.
      return sent.size() - std::min(lead, sent.size());
    case TypedUnits::kUtf8Characters: {
      // Each character one (so is a byte that is no part of one).
      size_t count = 0;
      // Skips continuation bytes (10xxxxxx), so CF 80 counts once, at CF.
      for (char c : line.substr(lead)) count += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
      return count;
    }
    case TypedUnits::kBytes:
      break;
  }
  return line.size() - lead;
}

}  // namespace pc::basic
