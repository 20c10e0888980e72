#pragma once
// Brisko's two steps over a file of one-byte records: which line ending the file uses, judged
// by its first one, and the copy that gives every line the other ending.
#include <cstdint>

#include "common/console.hpp"
#include "common/record_file.hpp"

namespace pc::brisko {

enum class LineEndingKind : uint8_t {
  kUndecided = 0,  // no line ending found
  kCrLf = 1,       // a CR followed by an LF
  kCrAlone = 2,    // a CR followed by any other byte
  kLfAlone = 3,    // an LF without a CR before it
};

// A loop stopped by a key looks at the keyboard after its first byte, then after at most this
// many bytes (a key is not taken; it stays waiting).
inline constexpr size_t kKeyCheckBytes = 64 * 1024;

// Reads from the first byte until the first line ending is known, the input ends or a key
// is waiting. The input is left wherever it stopped.
LineEndingKind DetectLineEndingKind(RecordFile& input, Console& console);

// Copies the whole input by the kind's rule, with a progress dot per tenth of the input.
// Returns false when a waiting key stopped it early.
bool ConvertLineEndings(RecordFile& input, RecordFile& output, LineEndingKind kind,
                        Console& console);

}  // namespace pc::brisko
