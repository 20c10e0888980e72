#pragma once
// The pieces of the size rule that the block scan shares with the line scan (measure.cpp).
#include <algorithm>
#include <cstring>
#include <string_view>

#include "basic/byte_marks.hpp"
#include "basic/measure.hpp"

namespace pc::basic {

// Never blocks. The size of a line from the end of its line-number text on.
LineSize MeasureAfterNumber(std::string_view text);

// Never blocks. LineNumberText, inline for the block scan, which asks it for every line.
inline std::string_view NumberTextOf(std::string_view line) {
  size_t limit = std::min(line.size(), kLineNumberTextLimit);
  if (line.size() >= 8) {
    // The first blank among the first eight characters, all eight looked at together.
    uint64_t chunk;
    std::memcpy(&chunk, line.data(), 8);
    return line.substr(0, std::min(BytesBeforeBlank(chunk), limit));
  }
  size_t length = 0;
  while (length < limit && line[length] != ' ') ++length;
  return line.substr(0, length);
}

}  // namespace pc::basic
