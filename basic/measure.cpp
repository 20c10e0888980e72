// The size scan, fast: it must give exactly what the literal rule gives (every one of the
// 125 table entries tried at every position of the line, one byte at a time), which is kept
// in tests/reference_rules.hpp; the unit tests and the fuzz target fuzz_text_measure compare
// them. Only blank and double-quote positions can change the result: a keyword entry starts
// with a blank, and a quote switches between the parts of the line where keywords count and
// where they do not. Every other byte costs one byte whatever it is.
//
// Two scans use that. The block scan walks the lines of a whole reader block from its bit
// masks (line_masks.hpp): only the word starts outside quotes are looked at. The line scan
// measures one line at a time, jumping from one blank or quote to the next; it takes the
// lines the block scan leaves (across two blocks, ended by a Ctrl-Z, longer than 255 bytes)
// and is the judge the tests hold the block scan against.
#include "basic/measure.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "basic/checks.hpp"
#include "basic/keyword_table.hpp"
#include "basic/line_masks.hpp"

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
    return line.substr(0, std::min(BytesBeforeBlank(chunk), limit));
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

namespace {

// The one pass over a file: the lines' numbers and sizes and, with checks, the notes.
class ProgramScanner {
 public:
  ProgramScanner(basic::ProgramChecks* checks, MaskKernel kernel)
      : checks_(checks), kernel_(kernel) {}

  // One line as the text reader gives it, measured on its own.
  void Line(std::string_view line, size_t full_length) {
    if (checks_) checks_->BeginLine(line, full_length);
    std::string_view number = NumberTextOf(line);
    CountLine(number);
    LineSize size;
    if (checks_) {
      bool quotes_in_number = std::count(number.begin(), number.end(), '"') % 2 != 0;
      size = MeasureAfterNumber<true>(line.substr(number.size()), checks_, quotes_in_number);
    } else {
      size = MeasureAfterNumber<false>(line.substr(number.size()), nullptr);
    }
    Add(size);
  }

  // The whole lines at the start of bytes, from their masks; returns how many bytes they took.
  size_t Run(std::string_view bytes, bool ctrl_z_after) {
    ComputeRunMasks(kernel_, bytes.data(), bytes.size(), masks_);
    return checks_ ? WalkLines<true>(bytes, ctrl_z_after) : WalkLines<false>(bytes, ctrl_z_after);
  }

  ProgramScan Finish() {
    scan_.numbers.last.assign(last_, last_length_);
    return scan_;
  }

 private:
  void CountLine(std::string_view number) {
    if (scan_.numbers.line_count == 0) scan_.numbers.first.assign(number);
    // At most seven characters: two overlapping four-byte copies cover every length from 4.
    size_t n = number.size();
    if (n >= 4) {
      std::memcpy(last_, number.data(), 4);
      std::memcpy(last_ + n - 4, number.data() + n - 4, 4);
    } else if (n > 0) {
      last_[0] = number[0];
      last_[n / 2] = number[n / 2];
      last_[n - 1] = number[n - 1];
    }
    last_length_ = n;
    ++scan_.numbers.line_count;
  }

  void Add(LineSize size) {
    scan_.size.program_size += size.bytes;
    scan_.size.command_count += size.commands;
  }

  // The first CR at or after byte from, or size when there is none.
  size_t NextLineEnd(size_t from, size_t size) const {
    if (from >= size) return size;
    size_t w = from / 64;
    uint64_t bits = masks_.line_end[w] & (~uint64_t{0} << (from % 64));
    while (bits == 0) {
      if (++w >= masks_.words) return size;
      bits = masks_.line_end[w];
    }
    return 64 * w + static_cast<size_t>(std::countr_zero(bits));
  }

  // 64 bits of a mask from byte from on (bit 0 stands for byte from).
  static uint64_t BitsFrom(const std::vector<uint64_t>& mask, size_t from) {
    size_t w = from / 64, shift = from % 64;
    return (mask[w] >> shift) | ((mask[w + 1] << 1) << (63 - shift));
  }

  // Whether an odd number of double quotes stands before byte at.
  bool QuotesOddBefore(size_t at) const {
    return at > 0 && masks_.Bit(masks_.quote_parity, at - 1);
  }

  // Whether a mask has a bit for a byte from begin up to, not including, end.
  static bool AnyBit(const std::vector<uint64_t>& mask, size_t begin, size_t end) {
    if (begin >= end) return false;
    size_t first = begin / 64, last = (end - 1) / 64;
    uint64_t bits = mask[first] & (~uint64_t{0} << (begin % 64));
    for (size_t w = first + 1; w <= last; ++w) {
      if (bits) return true;
      bits = mask[w];
    }
    return (bits & (~uint64_t{0} >> (63 - (end - 1) % 64))) != 0;
  }

  template <bool kWithChecks>
  size_t WalkLines(std::string_view bytes, bool ctrl_z_after) {
    const size_t size = bytes.size();
    size_t start = 0;
    for (;;) {
      size_t end = NextLineEnd(start, size);
      // A CR at the very end may have its LF in the next block.
      if (end >= size || (end + 1 == size && !ctrl_z_after)) return start;
      std::string_view line = bytes.substr(start, end - start);
      if (line.size() > kTextLineLimit) {
        Line(line.substr(0, kTextLineLimit), line.size());
      } else {
        MaskedLine<kWithChecks>(bytes, start, end);
      }
      start = end + 1;
      if (start < size && bytes[start] == '\n') ++start;
    }
  }

  // The line from byte start up to its CR at byte end, measured from the masks. Only the word
  // starts outside quotes (a blank before a letter) can change the size or interest the
  // checks; every other byte costs one.
  template <bool kWithChecks>
  void MaskedLine(std::string_view bytes, size_t start, size_t end) {
    std::string_view line = bytes.substr(start, end - start);
    if constexpr (kWithChecks)
      checks_->BeginLine(line, line.size(), AnyBit(masks_.special, start, end));
    std::string_view number = NumberTextOf(line);
    CountLine(number);
    const size_t text_start = start + number.size();
    std::string_view text = bytes.substr(text_start, end - text_start);
    const KeywordTable& keywords = Keywords();
    // Outside quotes, the parity of the quotes up to a byte is that before the text.
    const uint64_t outside = QuotesOddBefore(text_start) ? ~uint64_t{0} : 0;
    int64_t keyword_bytes = 0, commands = 0;
    bool matched_first = false;
    // After a match, only a later entry may chain on at the keyword's closing blank (its
    // offset in the text).
    size_t chain_blank = SIZE_MAX;
    int chain_first_allowed = 0;
    // One candidate, the lowest bit of bits (at offset in the text), without a branch on what
    // the words are: their order is the program's. No bits left: nothing changes.
    auto candidate = [&](uint64_t& bits, size_t offset) {
      bool present = bits != 0;
      size_t at = present ? offset + static_cast<size_t>(std::countr_zero(bits)) : offset;
      bits &= bits - 1;
      int k = keywords.MatchWord(text.data() + at + 1);
      int first_allowed = at == chain_blank ? chain_first_allowed : 0;
      bool matched = present && k != KeywordTable::kNone && k >= first_allowed;
      size_t m = matched ? keywords.EntrySize(k) : 0;
      keyword_bytes += static_cast<int64_t>(m);
      commands += matched;
      matched_first |= matched && at == 0;
      chain_blank = matched ? at + m - 1 : chain_blank;
      chain_first_allowed = matched ? k + 1 : chain_first_allowed;
    };
    // The text 64 bytes at a time; a word start needs a letter after it, so the last byte of
    // the text is none.
    for (size_t offset = 0; offset + 1 < text.size(); offset += 64) {
      size_t from = text_start + offset;
      uint64_t bits =
          BitsFrom(masks_.word_start, from) & ~(BitsFrom(masks_.quote_parity, from) ^ outside);
      size_t left = text.size() - offset;
      if (left < 64) bits &= (uint64_t{1} << left) - 1;
      if constexpr (kWithChecks) {
        for (uint64_t blanks = bits; blanks != 0; blanks &= blanks - 1)
          checks_->AtBlank(text, offset + static_cast<size_t>(std::countr_zero(blanks)));
      }
      while (bits) candidate(bits, offset);
    }
    LineSize size;
    size.commands = commands;
    size.bytes = 4 + 2 * commands + static_cast<int64_t>(text.size()) - keyword_bytes -
                 (matched_first ? 0 : 1);
    Add(size);
    if constexpr (kWithChecks)
      checks_->EndLine(!line.empty() &&
                       (QuotesOddBefore(start) != masks_.Bit(masks_.quote_parity, end - 1)));
  }

  basic::ProgramChecks* checks_;
  MaskKernel kernel_;
  RunMasks masks_;
  ProgramScan scan_;
  char last_[kLineNumberTextLimit];  // the last line's number text, kept in a fixed cell
  size_t last_length_ = 0;
};

}  // namespace

ProgramScan ScanProgram(TextReader& file, basic::ProgramChecks* checks, MaskKernel kernel) {
  ProgramScanner scanner(checks, kernel);
  std::string scratch;
  auto on_line = [&](std::string_view line, size_t full_length) {
    scanner.Line(line, full_length);
  };
  if (kernel == MaskKernel::kLineByLine) {
    file.ForEachLine(scratch, on_line);
  } else {
    file.ForEachRun(
        scratch,
        [&](std::string_view bytes, bool ctrl_z_after) { return scanner.Run(bytes, ctrl_z_after); },
        on_line);
  }
  return scanner.Finish();
}

}  // namespace pc::kolvar
