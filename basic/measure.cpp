// The size scan, fast: it must give exactly what the literal rule gives (every one of the
// 125 table entries tried at every position of the line, one byte at a time), which is kept
// in tests/reference_rules.hpp; the unit tests and the fuzz target fuzz_text_measure compare
// the two on random and fuzzed lines. Only blank and double-quote positions can change the
// result: a keyword entry starts with a blank, and a quote switches between the parts of the
// line where keywords count and where they do not. Every other byte costs one byte whatever
// it is, so the scan jumps from one blank or quote to the next.
#include "basic/measure.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "basic/checks.hpp"
#include "basic/keyword_table.hpp"

namespace pc::kolvar {
namespace {

constexpr auto kBlankOrQuote = [] {
  std::array<bool, 256> table{};
  table[' '] = true;
  table['"'] = true;
  return table;
}();

// Marks the bytes of chunk equal to the byte in pattern (repeated eight times); the lowest
// mark is exact.
inline uint64_t BytesEqual(uint64_t chunk, uint64_t pattern) {
  uint64_t x = chunk ^ pattern;
  return (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
}

// From position p on (1-based), the first position before last that holds a blank or a
// double quote (only a quote inside quotes), or last. Eight characters at a time.
int64_t NextExamined(const char* data, int64_t p, int64_t last, bool outside_quotes) {
  while (p + 8 <= last) {
    uint64_t chunk;
    std::memcpy(&chunk, data + p - 1, 8);
    uint64_t marks = BytesEqual(chunk, 0x2222222222222222ull);
    if (outside_quotes) marks |= BytesEqual(chunk, 0x2020202020202020ull);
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

// The size of a line from the end of its line-number text on. With checks, every blank the
// size rule looks at outside quotes is shown to them, and the line's end.
template <bool kWithChecks>
LineSize MeasureAfterNumber(std::string_view text, basic::ProgramChecks* checks,
                            bool quotes_before = false) {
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
    if constexpr (kWithChecks) {
      if (outside_quotes && c == ' ') checks->AtBlank(text, static_cast<size_t>(p - 1));
    }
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
        ++size.commands;
        matched_here = true;
        first_allowed = k + 1;
        // The keyword's closing blank opens the next word, which the checks see too.
        if constexpr (kWithChecks) checks->AtBlank(text, static_cast<size_t>(p - 1));
      }
    }
    if (p == 1 && !matched_here) --line_bytes;  // the blank after the line number
    if (p >= last) break;
    // On to the next blank or quote that the scan would examine.
    ++p;
    p = NextExamined(text.data(), p, last, outside_quotes);
  }
  size.bytes += line_bytes;
  if constexpr (kWithChecks) {
    // Every quote toggled the state but one in the last position, which the scan does not
    // look at.
    checks->EndLine(!outside_quotes ^ (length >= 2 && text[length - 1] == '"') ^ quotes_before);
  }
  return size;
}

// LineNumberText, inline for the one-pass scan, which asks it for every line.
inline std::string_view NumberTextOf(std::string_view line) {
  size_t limit = std::min(line.size(), kLineNumberTextLimit);
  if (line.size() >= 8) {
    // The first blank among the first eight characters, all eight looked at together.
    uint64_t chunk;
    std::memcpy(&chunk, line.data(), 8);
    uint64_t blanks = chunk ^ 0x2020202020202020ull;
    blanks = (blanks - 0x0101010101010101ull) & ~blanks & 0x8080808080808080ull;
    size_t first = blanks ? static_cast<size_t>(std::countr_zero(blanks)) / 8 : 8;
    return line.substr(0, std::min(first, limit));
  }
  size_t length = 0;
  while (length < limit && line[length] != ' ') ++length;
  return line.substr(0, length);
}

}  // namespace

std::string_view LineNumberText(std::string_view line) {
  return NumberTextOf(line);
}

LineSize MeasureLine(std::string_view line) {
  return MeasureAfterNumber<false>(line.substr(LineNumberText(line).size()), nullptr);
}

ProgramScan ScanProgram(TextReader& file, basic::ProgramChecks* checks) {
  ProgramScan scan;
  std::string scratch;
  // The last line's number text, kept in a fixed cell.
  char last[kLineNumberTextLimit];
  size_t last_length = 0;
  file.ForEachLine(scratch, [&](std::string_view line, size_t full_length) {
    if (checks) checks->BeginLine(line, full_length);
    std::string_view number = NumberTextOf(line);
    if (scan.numbers.line_count == 0) scan.numbers.first.assign(number);
    // At most seven characters: two overlapping four-byte copies cover every length from 4.
    size_t n = number.size();
    if (n >= 4) {
      std::memcpy(last, number.data(), 4);
      std::memcpy(last + n - 4, number.data() + n - 4, 4);
    } else if (n > 0) {
      last[0] = number[0];
      last[n / 2] = number[n / 2];
      last[n - 1] = number[n - 1];
    }
    last_length = n;
    ++scan.numbers.line_count;
    LineSize size;
    if (checks) {
      bool quotes_in_number = std::count(number.begin(), number.end(), '"') % 2 != 0;
      size = MeasureAfterNumber<true>(line.substr(number.size()), checks, quotes_in_number);
    } else {
      size = MeasureAfterNumber<false>(line.substr(number.size()), nullptr);
    }
    scan.size.program_size += size.bytes;
    scan.size.command_count += size.commands;
  });
  scan.numbers.last.assign(last, last_length);
  return scan;
}

}  // namespace pc::kolvar
