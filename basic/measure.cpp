// The size rule, one line at a time, fast: it must give exactly what the literal rule gives
// (every one of the 125 table entries tried at every position of the line, one byte at a
// time), which is kept in tests/reference_rules.hpp; the unit tests and the fuzz target
// fuzz_text_measure compare them. Only blank and double-quote positions can change the
// result: a keyword entry starts with a blank, and a quote switches between the parts of the
// line where keywords count and where they do not. Every other byte costs one byte whatever it
// is. The line scan jumps from one blank or quote to the next; it takes the lines the block
// scan (block_scan.cpp) leaves, and is the judge the tests hold the block scan against.
#include "basic/measure.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "basic/byte_marks.hpp"
#include "basic/keyword_table.hpp"
#include "basic/size_rule.hpp"

namespace pc::basic {
namespace {

constexpr auto kBlankOrQuote = [] {
  std::array<bool, 256> table{};
  table[' '] = true;
  table['"'] = true;
  return table;
}();

// From position p on (1-based), the first position before last that holds a blank or a
// double quote (only a quote inside quotes), or last. Eight characters at a time.
int64_t NextExamined(const char* data, int64_t p, int64_t last, bool outside_quotes) {
  while (p + 8 <= last) {
    uint64_t chunk;
    std::memcpy(&chunk, data + p - 1, 8);
    // Only the lowest mark of each test is exact, and only the lowest of both is used.
    uint64_t marks = basic::FirstMarkOfByte(chunk, '"');
    if (outside_quotes) marks |= basic::FirstMarkOfByte(chunk, ' ');
    if (marks) return p + std::countr_zero(marks) / 8;
    p += 8;
  }
  if (outside_quotes) {
    while (p < last && !kBlankOrQuote[static_cast<uint8_t>(data[p - 1])]) ++p;
  } else {
    while (p < last && data[p - 1] != '"') ++p;
  }
  return p;
}

}  // namespace

LineSize MeasureAfterNumber(std::string_view text) {
  const KeywordTable& keywords = Keywords();
  const int64_t length = static_cast<int64_t>(text.size());
  // The scan examines positions 1 to L - 1 (1-based); for L of 0, 1 or 2 only position 1.
  // Only a blank (a keyword may start there) or a double quote changes anything, so the
  // scan jumps from one of them to the next; position 1 is always examined.
  const int64_t last = length - 1 > 1 ? length - 1 : 1;
  LineSize size;
  int64_t line_bytes = length;
  size.bytes = 4;
  bool outside_quotes = true;
  int64_t p = 1;
  for (;;) {
    bool matched_here = false;
    char c = p <= length ? text[p - 1] : '\0';
    if (c == '"') outside_quotes = !outside_quotes;
    // A keyword starts with a blank and an upper-case letter.
    if (outside_quotes && c == ' ' && p < length && text[p] >= 'A' && text[p] <= 'Z') {
      // Entries are tried in table order; after a match the search goes on with the next
      // entry at the keyword's closing blank, so only a later entry can chain on.
      int first_allowed = 0;
      for (;;) {
        int k = keywords.MatchAt(text, static_cast<size_t>(p - 1));
        if (k < first_allowed) break;
        int64_t m = static_cast<int64_t>(keywords.Entry(k).size());
        size.bytes += 2;
        line_bytes -= m;
        p += m - 1;
        ++size.keywords;
        matched_here = true;
        first_allowed = k + 1;
      }
    }
    if (p == 1 && !matched_here) --line_bytes;  // the blank after the line number
    if (p >= last) break;
    // On to the next blank or quote that the scan would examine.
    ++p;
    p = NextExamined(text.data(), p, last, outside_quotes);
  }
  size.bytes += line_bytes;
  return size;
}

std::string_view LineNumberText(std::string_view line) {
  return NumberTextOf(line);
}

LineSize MeasureLine(std::string_view line) {
  return MeasureAfterNumber(line.substr(LineNumberText(line).size()));
}

}  // namespace pc::basic
