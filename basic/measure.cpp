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

#include "base/ordered_jobs.hpp"
#include "base/stream_copy.hpp"
#include "basic/byte_marks.hpp"
#include "basic/checks.hpp"
#include "basic/keyword_table.hpp"
#include "basic/line_masks.hpp"
#include "host/processors.hpp"

namespace pc::kolvar {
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

static_assert(kLineNumberTextLimit <= basic::LineFacts::kTextStart,
              "a line's facts hold the length of its number text");

// What the walk of a block's lines writes for its job: masks of the block (bit i of word w
// for byte 64 w + i) and one entry a line.
struct RunArrays {
  // Word starts outside quotes where a keyword may start, and the first byte of each text.
  std::vector<uint64_t> keyword_bits;
  std::vector<uint64_t> text_starts;
  std::vector<uint64_t> check_bits;  // the word starts outside quotes that the checks look at
  std::vector<basic::LineFacts> facts;

  // Room for a run of the given words of masks and lines.
  void Fit(size_t words, size_t lines) {
    if (keyword_bits.size() < words) {
      keyword_bits.resize(words);
      check_bits.resize(words);
      text_starts.resize(words);
    }
    if (facts.size() < lines) facts.resize(lines);
  }
};

// What one reader block leaves to be done once its lines are walked: the checks of its lines
// and the keywords of its texts. Jobs of their own, which run either at once or on other
// threads while the next blocks are walked; in either case in the order of the blocks.
struct BlockWork {
  const char* data = nullptr;  // the block's bytes (kReadAhead more can be read)
  size_t taken = 0;            // the bytes of the lines walked
  RunArrays arrays;
  // For the checks: how many lines arrays.facts holds, and the lines measured the long way
  // (across two blocks, or longer than 255 bytes), each before the line it names.
  size_t facts_count = 0;
  struct LongLine {
    size_t before_fact;
    size_t resume_at;  // where the facts' lines go on in the block after it
    std::string line;
    size_t full_length;
  };
  std::vector<LongLine> long_lines;
  size_t long_lines_count = 0;
  // The words of arrays.keyword_bits that hold the lines walked, and how many of them are counted;
  // a keyword's closing blank is where the next candidate may chain on, if it matched (all ones
  // when it did not), and its entry.
  size_t keyword_words = 0;
  size_t keyword_words_counted = 0;
  size_t closing_before = SIZE_MAX;
  int entry_before = 0;
  // What the job found, for the scanner to add.
  int64_t program_size = 0;
  int64_t command_count = 0;
  // Of its jobs beside: the checks (with the keywords on two threads), and the keywords on a
  // third; 0 for none.
  uint64_t ticket = 0;
  uint64_t keyword_ticket = 0;

  void Reset() {
    taken = facts_count = long_lines_count = 0;
    keyword_words = keyword_words_counted = 0;
    closing_before = SIZE_MAX;
    entry_before = 0;
    program_size = command_count = 0;
  }
};

// The one pass over a file: the lines' numbers and sizes and, with checks, the notes.
class ProgramScanner {
 public:
  // threads: 1 to 3, how many a large file's scan with checks uses; 0 lets the processors
  // this process may use decide, once a file is large enough to need more than one.
  ProgramScanner(TextReader& reader, basic::ProgramChecks* checks, MaskKernel kernel, int threads)
      : reader_(reader), checks_(checks), kernel_(kernel), threads_(threads), ring_{reader} {}
  ProgramScanner(const ProgramScanner&) = delete;
  ProgramScanner& operator=(const ProgramScanner&) = delete;

  // One line as the text reader gives it, measured on its own, checks and all (the scan
  // without masks).
  void Line(std::string_view line, size_t full_length) {
    if (checks_) {
      Add(MeasureAndCheck(line, full_length));
      CountLine(NumberTextOf(line));
    } else {
      LongLine(line, full_length);
    }
  }

  // The same in the block scan, for a line that the masks do not take: measured here, checked
  // in order with the lines of the blocks.
  void LongLine(std::string_view line, size_t full_length) {
    std::string_view number = NumberTextOf(line);
    CountLine(number);
    Add(MeasureAfterNumber<false>(line.substr(number.size()), nullptr));
    if (!checks_) return;
    BlockWork& work = *open_;
    if (work.long_lines_count == work.long_lines.size()) work.long_lines.emplace_back();
    BlockWork::LongLine& entry = work.long_lines[work.long_lines_count++];
    entry.before_fact = work.facts_count;
    entry.resume_at = 0;  // a line before the block's bytes: they start with a line
    entry.line.assign(line);
    entry.full_length = full_length;
  }

  // The whole lines at the start of bytes, from their masks; returns how many bytes they took.
  // The lines are walked one after the other (their numbers, what the checks are to see, and
  // which word starts lie outside quotes); the checks and the keywords then follow as the
  // block's job.
  size_t Run(std::string_view bytes, bool ctrl_z_after) {
    BlockWork& work = *open_;
    // Large files with checks: the jobs run on other threads, on the reader's buffers, each
    // of which is read into again only when the jobs on it are done.
    const bool beside = checks_ != nullptr && ++runs_ > kRunsBeforeSecondThread && Threads() > 1;
    if (beside && runs_ == kRunsBeforeSecondThread + 1) {
      reader_.RingOfBuffers(kWorks + 1, [this](const char* buffer, size_t size) {
        for (BlockWork& pending : works_)
          if (pending.data >= buffer && pending.data < buffer + size) WaitForJobs(pending);
      });
    }
    work.data = bytes.data();
    ComputeRunMasks(kernel_, bytes.data(), bytes.size(), masks_);
    // On one thread the walk writes the work's own arrays. Beside the second thread it writes
    // arrays that only this thread touches, which stay in its cache, and hands them over after.
    RunArrays& arrays = beside ? staged_ : work.arrays;
    PrepareRun(arrays);
    const size_t taken = checks_ ? WalkLines<true>(bytes, ctrl_z_after, work, arrays)
                                 : WalkLines<false>(bytes, ctrl_z_after, work, arrays);
    work.taken = taken;
    work.keyword_words = (taken + 63) / 64;
    if (taken % 64 != 0) arrays.keyword_bits[taken / 64] &= LowBits(taken % 64);
    if (beside && threads_ >= 3) {
      // The checks on a second thread, the keywords on a third.
      HandOver(arrays, work, 0);
      work.ticket = jobs_.Add([this, &work] { CheckBlock(work); });
      work.keyword_ticket =
          keyword_jobs_.Add([&work] { CountKeywords(work, work.arrays, work.keyword_words); });
    } else if (beside) {
      // This thread counts the keywords of the first part of the block, the job those of the
      // rest; the part grows when this thread had to wait for the other the last time and
      // shrinks when it did not, so that the two share the work as the program asks.
      keyword_share_ = waited_ ? std::min(keyword_share_ + 1, kShareSteps)
                               : std::max(keyword_share_, size_t{1}) - 1;
      const size_t share = work.keyword_words * keyword_share_ / kShareSteps;
      CountKeywords(work, arrays, share);
      HandOver(arrays, work, share);
      work.ticket = jobs_.Add([this, &work] { DoJob(work); });
    }
    if (beside) {
      // On to the next work, once its jobs are done.
      open_ = open_ == &works_[kWorks - 1] ? &works_[0] : open_ + 1;
      Reclaim(*open_);
    } else {
      DoJob(work);
      Reclaim(work);
    }
    return taken;
  }

  ProgramScan Finish() {
    // The jobs of the last blocks first, then the long lines after them, in their order.
    jobs_.WaitForAll();
    keyword_jobs_.WaitForAll();
    for (BlockWork& work : works_)
      if (&work != open_) Reclaim(work);
    DoJob(*open_);
    Reclaim(*open_);
    scan_.numbers.last.assign(last_, last_length_);
    return scan_;
  }

 private:
  // Small files are done on one thread: a second one would cost more than it saves.
  static constexpr uint64_t kRunsBeforeSecondThread = 16;

  // How many threads the scan uses, decided when a file first needs more than one: a third
  // only where it can run beside the other two, none beside the first where the process may
  // use one processor only (taskset, a container's quota). Where the threads outnumber the
  // processors, a waiting side sleeps at once instead of looking again for a while.
  int Threads() {
    if (decided_) return threads_;
    // Asked once: kolvar may scan thousands of large files.
    static const unsigned usable = UsableProcessors();
    if (threads_ <= 0) threads_ = usable >= 3 ? 3 : static_cast<int>(usable);
    const bool spin = usable >= static_cast<unsigned>(threads_);
    jobs_.AllowSpinning(spin);
    keyword_jobs_.AllowSpinning(spin);
    decided_ = true;
    return threads_;
  }

  // Copies what the job is to read of the arrays the walk wrote into work's own: the lines and
  // the checks' marks whole, the keywords' masks from word from_word on.
  static void HandOver(const RunArrays& from, BlockWork& work, size_t from_word) {
    RunArrays& to = work.arrays;
    to.Fit(from.keyword_bits.size(), work.facts_count);
    StreamCopy(to.facts.data(), from.facts.data(), work.facts_count * sizeof(basic::LineFacts));
    StreamCopy(to.check_bits.data(), from.check_bits.data(), work.keyword_words * sizeof(uint64_t));
    const size_t rest = (work.keyword_words - from_word) * sizeof(uint64_t);
    StreamCopy(to.keyword_bits.data() + from_word, from.keyword_bits.data() + from_word, rest);
    StreamCopy(to.text_starts.data() + from_word, from.text_starts.data() + from_word, rest);
    StreamFence();
  }

  // Blocks until work's jobs are done; rethrows what they threw.
  void WaitForJobs(BlockWork& work) {
    if (work.ticket != 0) jobs_.WaitFor(work.ticket);
    if (work.keyword_ticket != 0) keyword_jobs_.WaitFor(work.keyword_ticket);
  }

  // Waits until work's jobs are done, adds what they found, and makes it ready for a new block.
  void Reclaim(BlockWork& work) {
    waited_ = work.ticket != 0 && !jobs_.Done(work.ticket);
    WaitForJobs(work);
    work.ticket = work.keyword_ticket = 0;
    scan_.size.program_size += work.program_size;
    scan_.size.command_count += work.command_count;
    work.Reset();
  }

  // The block's job: its checks, then its keywords unless they are counted.
  void DoJob(BlockWork& work) {
    CheckBlock(work);
    CountKeywords(work, work.arrays, work.keyword_words);
  }

  // The checks of the block's lines, the long lines in their places. Touches nothing of the
  // scanner but the checks, and changes nothing of work: the keywords may be counted at the
  // same time.
  void CheckBlock(const BlockWork& work) {
    if (checks_) {
      size_t next = 0, at = 0;
      for (size_t i = 0; i < work.long_lines_count; ++i) {
        const BlockWork::LongLine& entry = work.long_lines[i];
        checks_->CheckLines(work.arrays.facts.data() + next, entry.before_fact - next, work.data,
                            at, work.arrays.check_bits.data(), work.keyword_words);
        next = entry.before_fact;
        at = entry.resume_at;
        MeasureAndCheck(entry.line, entry.full_length);  // its size is counted already
      }
      checks_->CheckLines(work.arrays.facts.data() + next, work.facts_count - next, work.data, at,
                          work.arrays.check_bits.data(), work.keyword_words);
    }
  }

  // A line measured one line at a time with the checks seeing it whole.
  LineSize MeasureAndCheck(std::string_view line, size_t full_length) {
    checks_->BeginLine(line, full_length);
    std::string_view number = NumberTextOf(line);
    bool quotes_in_number = std::count(number.begin(), number.end(), '"') % 2 != 0;
    return MeasureAfterNumber<true>(line.substr(number.size()), checks_, quotes_in_number);
  }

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
  static uint64_t BitsFrom(const uint64_t* mask, size_t from) {
    size_t w = from / 64, shift = from % 64;
    return (mask[w] >> shift) | ((mask[w + 1] << 1) << (63 - shift));
  }

  // Whether a mask has a bit for a byte from begin up to, not including, end.
  static bool AnyBit(const std::vector<uint64_t>& mask, size_t begin, size_t end) {
    if (begin >= end) return false;
    if (end - begin <= 64) return (BitsFrom(mask.data(), begin) & LowBits(end - begin)) != 0;
    size_t first = begin / 64, last = (end - 1) / 64;
    uint64_t bits = mask[first] & (~uint64_t{0} << (begin % 64));
    for (size_t w = first + 1; w <= last; ++w) {
      if (bits) return true;
      bits = mask[w];
    }
    return (bits & (~uint64_t{0} >> (63 - (end - 1) % 64))) != 0;
  }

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
  void PrepareRun(RunArrays& arrays) {
    const size_t words = masks_.words;
    if (line_ends_.size() < 64 * (words + 2) + 8) line_ends_.resize(64 * (words + 2) + 8);
    arrays.Fit(words + 2, 0);
    uint64_t special = 0, odd_at_line_end = 0;
    for (size_t w = 0; w < words; ++w) {
      arrays.keyword_bits[w] = masks_.keyword_start[w] & ~masks_.quote_parity[w];
      arrays.check_bits[w] = masks_.check_word[w] & ~masks_.quote_parity[w];
      special |= masks_.special[w];
      odd_at_line_end |= masks_.line_end[w] & masks_.quote_parity[w];
    }
    // Cleared here, by the thread that sets the bits: the job only reads them.
    std::fill_n(arrays.text_starts.begin(), words + 2, 0);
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

  // The lines of the run, one after the other, but for their keywords: their numbers, what the
  // checks are to see of them, and where their texts start, into work. Returns the bytes of
  // the lines taken. What the loop changes is kept in locals and stored at the end (and
  // before a line goes the long way), so that the compiler keeps it in registers.
  template <bool kWithChecks>
  size_t WalkLines(std::string_view bytes, bool ctrl_z_after, BlockWork& work, RunArrays& arrays) {
    const char* const data = bytes.data();
    const size_t size = bytes.size();
    size_t lines = BitPositions(masks_.line_end, 0, masks_.words, line_ends_.data());
    // A CR at the very end may have its LF in the next block.
    if (lines > 0 && line_ends_[lines - 1] + 1 == size && !ctrl_z_after) --lines;
    if constexpr (kWithChecks) {
      arrays.Fit(0, work.facts_count + lines);
    }
    const uint32_t* const line_ends = line_ends_.data();
    const uint64_t* const parity = masks_.quote_parity.data();
    uint64_t* const text_starts = arrays.text_starts.data();
    basic::LineFacts* const facts = arrays.facts.data();
    const bool has_special = run_has_special_, lines_even = run_lines_even_;
    auto odd_before = [parity](size_t at) {
      return at > 0 && ((parity[(at - 1) / 64] >> ((at - 1) % 64)) & 1) != 0;
    };
    size_t facts_count = work.facts_count;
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
      work.facts_count = facts_count;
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
        LongLine(bytes.substr(start, kTextLineLimit), length);
        ReplaceBits(arrays.keyword_bits, start, end, [](size_t) { return uint64_t{0}; });
        if constexpr (kWithChecks)
          work.long_lines[work.long_lines_count - 1].resume_at = end + 1 + (data[end + 1] == '\n');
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
        const bool odd_before_text = odd_before(text_start);
        if (odd_before_text) [[unlikely]] {
          ReplaceBits(arrays.keyword_bits, text_start, end,
                      [&](size_t w) { return masks_.keyword_start[w] & parity[w]; });
          if constexpr (kWithChecks)
            ReplaceBits(arrays.check_bits, text_start, end,
                        [&](size_t w) { return masks_.check_word[w] & parity[w]; });
        }
        if constexpr (kWithChecks) {
          // The byte after a CR can be read: at the run's end it is the Ctrl-Z.
          const bool lf_after = data[end + 1] == '\n';
          auto bits =
              static_cast<uint8_t>(number_length | (lf_after ? basic::LineFacts::kLfAfter : 0));
          if (has_special && AnyBit(masks_.special, start, end))
            bits |= basic::LineFacts::kMayHoldSpecial;
          if (!lines_even) [[unlikely]]
            if (length > 0 && odd_before(start) != odd_before(end))
              bits |= basic::LineFacts::kQuotesOpen;
          facts[facts_count++] = {static_cast<uint8_t>(length), bits};
        }
      }
      start = end + 1 + (data[end + 1] == '\n');
    }
    store_counts();
    return start;
  }

  // The keywords at the word starts outside quotes of the lines walked, in the words of
  // keyword_bits after those counted up to to_word, each costing 2 instead of its entry's
  // bytes. A keyword right after the line number keeps the byte its line counted off. Only a
  // later entry may chain on at a keyword's closing blank. No branch on what the words are:
  // their order is the program's.
  static void CountKeywords(BlockWork& work, const RunArrays& arrays, size_t to_word) {
    const KeywordTable& keywords = Keywords();
    const size_t from_word = work.keyword_words_counted;
    if (from_word >= to_word) return;
    const uint64_t* const candidates = arrays.keyword_bits.data();
    const uint64_t* const text_starts = arrays.text_starts.data();
    // Per keyword: 2 instead of its entry's bytes, and 1 back after a line number.
    int64_t size_change = 0, commands = 0;
    // A keyword's closing blank can only be the next candidate: there is no blank inside it.
    size_t closing_before = work.closing_before;
    int entry_before = work.entry_before;
    for (size_t w = from_word; w < to_word; ++w) {
      const uint64_t at_text_start = text_starts[w];
      const size_t word_at = 64 * w;
      const char* const word_data = work.data + word_at + 1;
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
        commands += static_cast<int64_t>(matched);
        closing_before = (at + size - 1) | ~keep;
        entry_before = k;
      }
    }
    work.program_size += size_change;
    work.command_count += commands;
    work.closing_before = closing_before;
    work.entry_before = entry_before;
    work.keyword_words_counted = to_word;
  }

  TextReader& reader_;
  basic::ProgramChecks* checks_;
  MaskKernel kernel_;
  int threads_;
  RunMasks masks_;
  // Of the run: where its lines end, and whether any byte may interest the checks and any line
  // leave a quote open.
  std::vector<uint32_t> line_ends_;
  bool run_has_special_ = false;
  bool run_lines_even_ = true;
  ProgramScan scan_;
  char last_[8];  // the last line's number text (up to 7 bytes), kept in a fixed cell
  size_t last_length_ = 0;
  // The works in turn: one filled while the second thread does the jobs of the others.
  static constexpr size_t kWorks = 4;
  BlockWork works_[kWorks];
  BlockWork* open_ = &works_[0];
  RunArrays staged_;  // what the walk writes beside the second thread
  uint64_t runs_ = 0;
  bool waited_ = false;  // for the second thread, the last time a work was reclaimed
  // The part of a block's keywords this thread counts, in sixteenths.
  static constexpr size_t kShareSteps = 16;
  size_t keyword_share_ = 0;
  bool decided_ = false;  // threads_ and the waits' spinning, once a file needed threads
  // The reader's ring of buffers, given back (and its call into this scanner forgotten) when
  // the scanner goes: only after the jobs below, which may still read the buffers, are gone.
  struct RingGuard {
    TextReader& reader;
    ~RingGuard() { reader.UseOneBuffer(); }
  } ring_;
  // Last: their threads end before the works they use go; on unwinding, the jobs not yet
  // started are dropped and the running ones finished.
  OrderedJobs jobs_;          // the checks, and on two threads the keywords not counted here
  OrderedJobs keyword_jobs_;  // the keywords, on three threads
};

}  // namespace

ProgramScan ScanProgram(TextReader& file, basic::ProgramChecks* checks, MaskKernel kernel,
                        int threads) {
  ProgramScanner scanner(file, checks, kernel, std::min(threads, 3));
  std::string scratch;
  if (kernel == MaskKernel::kLineByLine) {
    file.ForEachLine(scratch, [&](std::string_view line, size_t full_length) {
      scanner.Line(line, full_length);
    });
  } else {
    file.ForEachRun(
        scratch,
        [&](std::string_view bytes, bool ctrl_z_after) { return scanner.Run(bytes, ctrl_z_after); },
        [&](std::string_view line, size_t full_length) { scanner.LongLine(line, full_length); });
  }
  return scanner.Finish();
}

}  // namespace pc::kolvar
