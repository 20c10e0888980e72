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
  // Two passes: the lines one after the other (their numbers, their checks, and which word
  // starts lie outside quotes), then the keywords at all those word starts in one go.
  size_t Run(std::string_view bytes, bool ctrl_z_after) {
    ComputeRunMasks(kernel_, bytes.data(), bytes.size(), masks_);
    PrepareRun();
    size_t taken =
        checks_ ? WalkLines<true>(bytes, ctrl_z_after) : WalkLines<false>(bytes, ctrl_z_after);
    CountKeywords(bytes.data(), taken);
    return taken;
  }

  ProgramScan Finish() {
    scan_.numbers.last.assign(last_, last_length_);
    return scan_;
  }

 private:
  void CountLine(std::string_view number) {
    if (scan_.numbers.line_count == 0) scan_.numbers.first.assign(number);
    std::memcpy(last_, number.data(), number.size());
    last_length_ = number.size();
    ++scan_.numbers.line_count;
  }

  void Add(LineSize size) {
    scan_.size.program_size += size.bytes;
    scan_.size.command_count += size.commands;
  }

  // The bits 0 to n - 1 (n up to 64).
  static uint64_t LowBits(size_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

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
    if (end - begin <= 64) return (BitsFrom(mask, begin) & LowBits(end - begin)) != 0;
    size_t first = begin / 64, last = (end - 1) / 64;
    uint64_t bits = mask[first] & (~uint64_t{0} << (begin % 64));
    for (size_t w = first + 1; w <= last; ++w) {
      if (bits) return true;
      bits = mask[w];
    }
    return (bits & (~uint64_t{0} >> (63 - (end - 1) % 64))) != 0;
  }

  // The positions of the set bits of mask's first words words, in order, into out; returns
  // how many. out needs room for 64 per word and 8 more: a few are written past the count.
  static size_t BitPositions(const std::vector<uint64_t>& mask, size_t words, uint32_t* out) {
    size_t count = 0;
    for (size_t w = 0; w < words; ++w) {
      uint64_t bits = mask[w];
      const auto base = static_cast<uint32_t>(64 * w);
      // Four whatever the word holds, which is most often enough, then any more.
      for (size_t i = 0; i < 4; ++i) {
        out[count] = base + static_cast<uint32_t>(std::countr_zero(bits));
        count += bits != 0;
        bits &= bits - 1;
      }
      for (; bits != 0; bits &= bits - 1)
        out[count++] = base + static_cast<uint32_t>(std::countr_zero(bits));
    }
    return count;
  }

  // Room for a run of size bytes, and the masks of word starts outside quotes as they are
  // for lines that start outside quotes, as nearly all do (WalkLines mends the others).
  void PrepareRun() {
    const size_t words = masks_.words;
    if (keyword_bits_.size() < words + 2) {
      keyword_bits_.resize(words + 2);
      check_bits_.resize(words + 2);
      text_starts_.resize(words + 2);
      positions_.resize(64 * (words + 2) + 8);
    }
    uint64_t special = 0, odd_at_line_end = 0;
    for (size_t w = 0; w < words; ++w) {
      keyword_bits_[w] = masks_.keyword_start[w] & ~masks_.quote_parity[w];
      check_bits_[w] = masks_.check_word[w] & ~masks_.quote_parity[w];
      special |= masks_.special[w];
      odd_at_line_end |= masks_.line_end[w] & masks_.quote_parity[w];
    }
    std::fill_n(text_starts_.begin(), words + 2, 0);
    run_has_special_ = special != 0;
    // No CR after an odd number of quotes: every line starts outside quotes and closes them.
    run_lines_even_ = odd_at_line_end == 0;
  }

  // Sets the bits of mask for the bytes from up to, not including, to to those of value(w)
  // (w a word of the masks).
  template <typename Value>
  static void ReplaceBits(std::vector<uint64_t>& mask, size_t from, size_t to, Value&& value) {
    if (from >= to) return;
    for (size_t w = from / 64; 64 * w < to; ++w) {
      uint64_t range = ~uint64_t{0};
      if (w == from / 64) range &= ~uint64_t{0} << (from % 64);
      if (w == (to - 1) / 64) range &= ~uint64_t{0} >> (63 - (to - 1) % 64);
      mask[w] = (mask[w] & ~range) | (value(w) & range);
    }
  }

  // The lines gathered for the checks, checked; before any line is checked on its own.
  void CheckGatheredLines() {
    if (checks_ && facts_count_ > 0)
      checks_->CheckLines(facts_.data(), facts_count_, check_words_.data());
    facts_count_ = 0;
    check_words_count_ = 0;
  }

  template <bool kWithChecks>
  size_t WalkLines(std::string_view bytes, bool ctrl_z_after) {
    const size_t size = bytes.size();
    const size_t lines = BitPositions(masks_.line_end, masks_.words, positions_.data());
    if constexpr (kWithChecks) {
      if (facts_.size() < lines) {
        facts_.resize(lines);
        check_words_.resize(4 * lines);  // a line of 255 bytes has at most 4
      }
    }
    size_t start = 0;
    int64_t line_bytes = 0;
    for (size_t i = 0; i < lines; ++i) {
      size_t end = positions_[i];
      // A CR at the very end may have its LF in the next block.
      if (end + 1 == size && !ctrl_z_after) break;
      if (end - start > kTextLineLimit) {
        CheckGatheredLines();
        Line(bytes.substr(start, kTextLineLimit), end - start);
        ReplaceBits(keyword_bits_, start, end, [](size_t) { return uint64_t{0}; });
      } else {
        line_bytes += MaskedLine<kWithChecks>(bytes.data(), start, end);
      }
      start = end + 1;
      if (start < size && bytes[start] == '\n') ++start;
    }
    scan_.size.program_size += line_bytes;
    if constexpr (kWithChecks) CheckGatheredLines();
    return start;
  }

  // The line from byte start up to its CR at byte end, but for its keywords: its number, what
  // the checks are to see of it, and where its text starts, for CountKeywords. Returns the
  // line's size without keywords.
  template <bool kWithChecks>
  int64_t MaskedLine(const char* data, size_t start, size_t end) {
    const size_t length = end - start;
    // The number text: the bytes before the first blank, at most 7 (8 bytes can be read).
    uint64_t head;
    std::memcpy(&head, data + start, 8);
    const size_t number_length = std::min({BytesBeforeBlank(head), length, kLineNumberTextLimit});
    if (scan_.numbers.line_count == 0) scan_.numbers.first.assign(data + start, number_length);
    std::memcpy(last_, &head, sizeof last_);
    last_length_ = number_length;
    ++scan_.numbers.line_count;
    const size_t text_start = start + number_length;
    const size_t text_length = length - number_length;
    text_starts_[text_start / 64] |= uint64_t{1} << (text_start % 64);
    // Outside quotes, the parity of the quotes up to a byte is that before the text; the masks
    // of the run take it as even.
    const bool odd_before_text = QuotesOddBefore(text_start);
    if (odd_before_text) {
      ReplaceBits(keyword_bits_, text_start, end,
                  [&](size_t w) { return masks_.keyword_start[w] & masks_.quote_parity[w]; });
    }
    if constexpr (kWithChecks) {
      basic::LineFacts& facts = facts_[facts_count_++];
      facts.data = data + start;
      facts.length = static_cast<uint32_t>(length);
      facts.text_start = static_cast<uint32_t>(number_length);
      facts.first_words = static_cast<uint32_t>(check_words_count_);
      facts.may_hold_special = run_has_special_ && AnyBit(masks_.special, start, end);
      facts.quotes_open = !run_lines_even_ && length > 0 &&
                          QuotesOddBefore(start) != masks_.Bit(masks_.quote_parity, end - 1);
      // The text 64 bytes at a time; a word start needs a letter after it, so the last byte
      // of the text is none.
      for (size_t offset = 0; offset + 1 < text_length; offset += 64) {
        size_t from = text_start + offset;
        uint64_t words = odd_before_text ? BitsFrom(masks_.check_word, from) &
                                               BitsFrom(masks_.quote_parity, from)
                                         : BitsFrom(check_bits_, from);
        check_words_[check_words_count_++] = words & LowBits(text_length - offset);
      }
    }
    // 4 for the line, 1 a byte of the text but the blank after the number, which a keyword
    // there takes with it (CountKeywords gives that byte back).
    return 3 + static_cast<int64_t>(text_length);
  }

  // The keywords at the word starts outside quotes of the lines measured (below taken), each
  // costing 2 instead of its entry's bytes. A keyword right after the line number keeps the
  // byte its line counted off. Only a later entry may chain on at a keyword's closing blank.
  // No branch on what the words are: their order is the program's.
  void CountKeywords(const char* data, size_t taken) {
    const KeywordTable& keywords = Keywords();
    const size_t words = (taken + 63) / 64;
    if (taken % 64 != 0) keyword_bits_[taken / 64] &= LowBits(taken % 64);
    const size_t count = BitPositions(keyword_bits_, words, positions_.data());
    int64_t keyword_bytes = 0, commands = 0, first_in_text = 0;
    // A keyword's closing blank can only be the next candidate: there is no blank inside it.
    size_t closing_before = SIZE_MAX;  // of the candidate before, had it matched
    int entry_before = 0;
    uint64_t matched_before = 0;
    for (size_t i = 0; i < count; ++i) {
      const size_t at = positions_[i];
      const int k = keywords.MatchWord(data + at + 1);
      const size_t size = keywords.EntrySize(k);  // 0 for none
      // Masks instead of conditions, which the compiler would turn into branches. Only
      // matched is carried from one candidate to the next.
      const uint64_t found = static_cast<uint64_t>(k != KeywordTable::kNone);
      const uint64_t chained_too_early =
          static_cast<uint64_t>((at == closing_before) & (k <= entry_before));
      const uint64_t matched = found & ~(matched_before & chained_too_early);
      const uint64_t keep = 0 - matched;
      keyword_bytes += static_cast<int64_t>(size & keep);
      commands += static_cast<int64_t>(matched);
      first_in_text += static_cast<int64_t>(matched & (text_starts_[at / 64] >> (at % 64)));
      closing_before = at + size - 1;
      entry_before = k;
      matched_before = matched;
    }
    scan_.size.program_size += 2 * commands - keyword_bytes + first_in_text;
    scan_.size.command_count += commands;
  }

  basic::ProgramChecks* checks_;
  MaskKernel kernel_;
  RunMasks masks_;
  // Of the run: the word starts outside quotes where a keyword may start, and those the checks
  // look at, the first byte of each line's text, and whether any byte may interest the checks
  // and any line leave a quote open.
  std::vector<uint64_t> keyword_bits_;
  std::vector<uint64_t> check_bits_;
  std::vector<uint64_t> text_starts_;
  bool run_has_special_ = false;
  bool run_lines_even_ = true;
  std::vector<uint32_t> positions_;  // bit positions of a mask, in order
  // The lines gathered for one call of the checks, and the word starts of their texts.
  std::vector<basic::LineFacts> facts_;
  size_t facts_count_ = 0;
  std::vector<uint64_t> check_words_;
  size_t check_words_count_ = 0;
  ProgramScan scan_;
  char last_[8];  // the last line's number text (up to 7 bytes), kept in a fixed cell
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
