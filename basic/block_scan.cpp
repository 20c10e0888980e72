// The size scan of a whole file: the block scan walks the lines of each reader block from its
// bit masks (line_masks.hpp), looking only at the word starts outside quotes, and gives the
// lines it does not take (across two blocks, ended by a Ctrl-Z, longer than 255 bytes) to the
// line scan of measure.cpp. It changes only how fast: every kernel gives the line scan's
// figures.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "basic/byte_marks.hpp"
#include "basic/keyword_table.hpp"
#include "basic/line_masks.hpp"
#include "basic/measure.hpp"
#include "basic/size_rule.hpp"

namespace pc::basic {
namespace {

// What the walk of a block's lines writes for its keywords: masks of the block (bit i of word w
// for byte 64 w + i): the word starts outside quotes where a keyword may start, and the first
// byte of each text.
struct RunArrays {
  std::vector<uint64_t> keyword_bits;
  std::vector<uint64_t> text_starts;

  // Room for a run of the given words of masks.
  void Fit(size_t words) {
    if (keyword_bits.size() < words) {
      keyword_bits.resize(words);
      text_starts.resize(words);
    }
  }
};

// The one pass over a file: the lines' numbers and sizes.
class ProgramScanner {
 public:
  explicit ProgramScanner(MaskKernel kernel) : kernel_(kernel) {}
  ProgramScanner(const ProgramScanner&) = delete;
  ProgramScanner& operator=(const ProgramScanner&) = delete;

  // One line as the text reader gives it, measured on its own (the scan without masks, and
  // in the block scan a line that the masks do not take).
  void Line(std::string_view line) {
    std::string_view number = NumberTextOf(line);
    CountLine(number);
    Add(MeasureAfterNumber(line.substr(number.size())));
  }

  // The whole lines at the start of bytes, from their masks; returns how many bytes they took.
  // The lines are walked one after the other (their numbers, and which word starts lie outside
  // quotes); the keywords are counted after.
  size_t Run(std::string_view bytes, bool ctrl_z_after) {
    ComputeRunMasks(kernel_, bytes.data(), bytes.size(), masks_);
    PrepareRun();
    const size_t taken = WalkLines(bytes, ctrl_z_after);
    const size_t words = (taken + 63) / 64;
    if (taken % 64 != 0) arrays_.keyword_bits[taken / 64] &= LowBits(taken % 64);
    CountKeywords(bytes.data(), words);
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
    scan_.size.command_count += size.keywords;
  }

  // The bits 0 to n - 1 (n up to 64).
  static uint64_t LowBits(size_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

  // The positions of the set bits of mask's words from_word up to to_word, in order, into
  // out; returns how many. out needs room for 64 per word and 8 more: a few are written past
  // the count.
  static size_t BitPositions(const std::vector<uint64_t>& mask, size_t from_word, size_t to_word,
                             uint32_t* out) {
    size_t count = 0;
    for (size_t w = from_word; w < to_word; ++w) {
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

  // Room for the run the masks are of, and the masks of word starts outside quotes as they are
  // for lines that start outside quotes, as nearly all do (WalkLines mends the others).
  void PrepareRun() {
    const size_t words = masks_.words;
    if (line_ends_.size() < 64 * (words + 2) + 8) line_ends_.resize(64 * (words + 2) + 8);
    arrays_.Fit(words + 2);
    for (size_t w = 0; w < words; ++w)
      arrays_.keyword_bits[w] = masks_.keyword_start[w] & ~masks_.quote_parity[w];
    std::fill_n(arrays_.text_starts.begin(), words + 2, 0);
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

  // The lines of the run, one after the other, but for their keywords: their numbers, and
  // where their texts start. Returns the bytes of the lines taken. What the loop changes is
  // kept in locals and stored at the end (and before a line goes the long way), so that the
  // compiler keeps it in registers.
  size_t WalkLines(std::string_view bytes, bool ctrl_z_after) {
    const char* const data = bytes.data();
    const size_t size = bytes.size();
    size_t lines = BitPositions(masks_.line_end, 0, masks_.words, line_ends_.data());
    // A CR at the very end may have its LF in the next block.
    if (lines > 0 && line_ends_[lines - 1] + 1 == size && !ctrl_z_after) --lines;
    const uint32_t* const line_ends = line_ends_.data();
    const uint64_t* const parity = masks_.quote_parity.data();
    uint64_t* const text_starts = arrays_.text_starts.data();
    auto odd_before = [parity](size_t at) {
      return at > 0 && ((parity[(at - 1) / 64] >> ((at - 1) % 64)) & 1) != 0;
    };
    int64_t line_bytes = 0, line_count = 0;
    size_t last_start = SIZE_MAX, last_number_length = 0;  // of the last line measured here
    auto store_counts = [&] {
      scan_.size.program_size += line_bytes;
      scan_.numbers.line_count += line_count;
      line_bytes = line_count = 0;
      if (last_start != SIZE_MAX) {
        std::memcpy(last_, data + last_start, sizeof last_);
        last_length_ = last_number_length;
      }
      last_start = SIZE_MAX;
    };
    if (lines > 0 && scan_.numbers.line_count == 0) {
      std::string_view first(data, line_ends[0]);
      scan_.numbers.first.assign(NumberTextOf(first.substr(0, kTextLineLimit)));
    }
    size_t start = 0;
    for (size_t i = 0; i < lines; ++i) {
      const size_t end = line_ends[i];
      const size_t length = end - start;
      if (length > kTextLineLimit) [[unlikely]] {
        store_counts();
        Line(bytes.substr(start, kTextLineLimit));
        ReplaceBits(arrays_.keyword_bits, start, end, [](size_t) { return uint64_t{0}; });
      } else {
        // The number text: the bytes before the first blank, at most 7 (8 can be read).
        uint64_t head;
        std::memcpy(&head, data + start, 8);
        const size_t number_length =
            std::min({BytesBeforeBlank(head), length, kLineNumberTextLimit});
        last_start = start;
        last_number_length = number_length;
        ++line_count;
        const size_t text_start = start + number_length;
        const size_t text_length = length - number_length;
        text_starts[text_start / 64] |= uint64_t{1} << (text_start % 64);
        // 4 for the line, 1 a byte of the text but the blank after the number, which a
        // keyword there takes with it (CountKeywords gives that byte back).
        line_bytes += 3 + static_cast<int64_t>(text_length);
        // Outside quotes, the parity of the quotes up to a byte is that before the text; the
        // masks of the run take it as even.
        if (odd_before(text_start)) [[unlikely]] {
          ReplaceBits(arrays_.keyword_bits, text_start, end,
                      [&](size_t w) { return masks_.keyword_start[w] & parity[w]; });
        }
      }
      start = end + 1 + (data[end + 1] == '\n');
    }
    store_counts();
    return start;
  }

  // The keywords at the word starts outside quotes of the lines walked, in the first words of
  // keyword_bits, each costing 2 instead of its entry's bytes. A keyword right after the line
  // number keeps the byte its line counted off. Only a later entry may chain on at a keyword's
  // closing blank. No branch on what the words are: their order is the program's.
  void CountKeywords(const char* data, size_t words) {
    const KeywordTable& keywords = Keywords();
    const uint64_t* const candidates = arrays_.keyword_bits.data();
    const uint64_t* const text_starts = arrays_.text_starts.data();
    // Per keyword: 2 instead of its entry's bytes, and 1 back after a line number.
    int64_t size_change = 0, found_keywords = 0;
    // A keyword's closing blank can only be the next candidate: there is no blank inside it.
    size_t closing_before = SIZE_MAX;
    int entry_before = 0;
    for (size_t w = 0; w < words; ++w) {
      const uint64_t at_text_start = text_starts[w];
      const size_t word_at = 64 * w;
      const char* const word_data = data + word_at + 1;
      for (uint64_t bits = candidates[w]; bits != 0; bits &= bits - 1) {
        const auto bit = static_cast<size_t>(std::countr_zero(bits));
        const size_t at = word_at + bit;
        // The entry and its size count only when it is found and may chain on here.
        const auto [k, found] = keywords.ProbeWord(word_data + bit);
        const size_t size = keywords.EntrySize(k);
        // Masks instead of conditions, which the compiler would turn into branches.
        const bool chained_too_early = (at == closing_before) & (k <= entry_before);
        const auto matched = static_cast<uint64_t>(found & !chained_too_early);
        const uint64_t keep = 0 - matched;
        const uint64_t after_number = (at_text_start >> bit) & 1;
        size_change += static_cast<int64_t>((2 - size + after_number) & keep);
        found_keywords += static_cast<int64_t>(matched);
        closing_before = (at + size - 1) | ~keep;
        entry_before = k;
      }
    }
    scan_.size.program_size += size_change;
    scan_.size.command_count += found_keywords;
  }

  MaskKernel kernel_;
  RunMasks masks_;
  RunArrays arrays_;
  std::vector<uint32_t> line_ends_;  // of the run
  ProgramScan scan_;
  char last_[8];  // the last line's number text (up to 7 bytes), kept in a fixed cell
  size_t last_length_ = 0;
};

}  // namespace

ProgramScan ScanProgram(TextReader& file, MaskKernel kernel) {
  ProgramScanner scanner(kernel);
  std::string scratch;
  if (kernel == MaskKernel::kLineByLine) {
    file.ForEachLine(scratch, [&](std::string_view line, size_t) { scanner.Line(line); });
  } else {
    file.ForEachRun(
        scratch,
        [&](std::string_view bytes, bool ctrl_z_after) { return scanner.Run(bytes, ctrl_z_after); },
        [&](std::string_view line, size_t) { scanner.Line(line); });
  }
  return scanner.Finish();
}

ProgramScan ScanProgram(std::string_view text, MaskKernel kernel) {
  TextReader reader;
  reader.OpenText(text);
  return ScanProgram(reader, kernel);
}

}  // namespace pc::basic
