/*
 * The first line end in a file decides its kind, and the whole file is then rewritten by that
 * kind's rule. Both passes take bytes from the input's buffer and consume them, so the caller must
 * rewind between detection and conversion. A waiting key ends either pass early: detection returns
 * the kind known so far, conversion returns false.
 */
#include "lineconv/line_endings.hpp"

#include <algorithm>
#include <cstring>

#include "base/bytes.hpp"
#include "common/progress_dots.hpp"
#include "common/written_dots.hpp"

namespace pc::brisko {
namespace {

// The offset of the first CR or LF in bytes, or count when there is none.
size_t FirstLineEndByte(const uint8_t* bytes, size_t count) {
  const void* cr = std::memchr(bytes, kCr, count);
  // The LF search stops at the CR, so the earlier of the two wins: in "A\r\n" the CR at 1 is
  // returned.
  size_t limit = cr ? static_cast<size_t>(static_cast<const uint8_t*>(cr) - bytes) : count;
  const void* lf = std::memchr(bytes, kLf, limit);
  return lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - bytes) : limit;
}

// A CR as the current byte leaves the kind as it was, because only the byte after it tells CR LF
// from CR alone. Two CRs in a row mean CR alone.
LineEndingKind KindAfter(uint8_t previous, uint8_t current, LineEndingKind kind) {
  if (previous == kCr) return current == kLf ? LineEndingKind::kCrLf : LineEndingKind::kCrAlone;
  if (current == kLf) return LineEndingKind::kLfAlone;
  return kind;
}

// Writes bytes by the kind's rule.
void ConvertBlock(const uint8_t* bytes, size_t count, LineEndingKind kind, RecordFile& output) {
  static constexpr uint8_t kCrLfPair[2] = {kCr, kLf};
  // In CR LF files only the LF is searched for and the CR passes through with the run, so a pair
  // split between two blocks needs no memory of the last byte. In CR files an LF is copied as it
  // stands.
  const uint8_t special = kind == LineEndingKind::kCrAlone ? kCr : kLf;
  while (count > 0) {
    const void* found = std::memchr(bytes, special, count);
    size_t run = found ? static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes) : count;
    output.WriteBlock(bytes, run);
    if (!found) return;
    switch (kind) {
      case LineEndingKind::kCrAlone:  // CR becomes CR LF
      case LineEndingKind::kLfAlone:  // LF becomes CR LF
        output.WriteBlock(kCrLfPair, 2);
        break;
      default:  // CR LF files lose every LF
        break;
    }
    bytes += run + 1;
    count -= run + 1;
  }
}

}  // namespace

LineEndingKind DetectLineEndingKind(RecordFile& input, Console& console) {
  LineEndingKind kind = LineEndingKind::kUndecided;
  // No end check comes before this read: an empty file stops the run with error 100 instead of
  // counting as undecided.
  uint8_t previous = input.ReadRecord();
  kind = KindAfter(0, previous, kind);
  if (input.AtEnd() || kind != LineEndingKind::kUndecided || console.KeyWaiting()) return kind;
  for (;;) {
    std::span<const uint8_t> block = input.Buffered();
    size_t count = std::min(block.size(), kKeyCheckBytes);
    // This can only be the file's first byte: a later block gets past the search below only if it
    // held neither CR nor LF.
    if (previous == kCr) {  // the byte after a CR decides
      kind = KindAfter(previous, block[0], kind);
      input.Consume(1);
      return kind;
    }
    size_t end = FirstLineEndByte(block.data(), count);
    if (end < count) {
      input.Consume(end + 1);
      kind = KindAfter(0, block[end], kind);
      // A CR as the last byte of the file has no successor to decide it, so the kind stays
      // undecided and nothing is converted.
      if (kind != LineEndingKind::kUndecided || input.AtEnd()) return kind;
      previous = kCr;
      // The byte after the CR may lie beyond the old block, so the buffer is asked again.
      std::span<const uint8_t> rest = input.Buffered();
      kind = KindAfter(previous, rest[0], kind);
      input.Consume(1);
      return kind;
    }
    input.Consume(count);
    previous = block[count - 1];
    if (input.AtEnd() || console.KeyWaiting()) return kind;
  }
}

bool ConvertLineEndings(RecordFile& input, RecordFile& output, LineEndingKind kind,
                        Console& console) {
  ProgressDots dots(input.FileLength(), 10.0);
  WrittenDots shown(console, output);
  bool first_byte = true;
  while (!input.AtEnd()) {
    std::span<const uint8_t> block = input.Buffered();
    // The first byte goes alone, so a key already waiting stops the work after one byte; later
    // blocks are cut to the key check size and to the next dot.
    size_t count = first_byte ? 1 : std::min(block.size(), kKeyCheckBytes);
    count =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), dots.UnitsToNextDot()));
    ConvertBlock(block.data(), count, kind, output);
    input.Consume(count);
    if (dots.Count(static_cast<int64_t>(count))) shown.Add();
    // The end is tested before the key, so a key pressed during the last block does not make a
    // finished copy count as broken off.
    if (input.AtEnd()) break;
    if (console.KeyWaiting()) {
      shown.Show();
      return false;
    }
    first_byte = false;
  }
  shown.Show();
  return true;
}

}  // namespace pc::brisko
