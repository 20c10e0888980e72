#pragma once
// What the PC-1360 will make of a BASIC text, as notes for the user before the cable: lines
// without a number or with one it does not take, numbers given again or out of order, lines
// too long to edit or to store, keywords in lower case, open quotes, characters it has no
// code for, jumps to lines that are not there. The size scan feeds the checks in its one pass
// over the file; memory stays the same whatever the file's length (two tables over the line
// numbers and at most the notes that are shown).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pc::basic {

inline constexpr size_t kNotesShown = 20;  // per file; then one line says how many more

// What the block scan knows of one line of up to 255 bytes, for ProgramChecks::CheckLines, in
// two bytes: the lines of a block pass from one thread to the other, and the fewer cache lines
// they fill the less the threads wait for each other. Where a line starts follows from the
// line before: after its CR, and after the LF that may follow it.
struct LineFacts {
  static constexpr uint8_t kTextStart = 0x07;       // the length of its line-number text
  static constexpr uint8_t kLfAfter = 0x08;         // its CR is followed by a LF
  static constexpr uint8_t kMayHoldSpecial = 0x10;  // clear: it holds no byte below 32, 127,
                                                    // 128 and above, or "["
  static constexpr uint8_t kQuotesOpen = 0x20;      // its last double quote is not closed
  uint8_t length;                                   // in bytes, without its CR
  uint8_t bits;                                     // of the above

  size_t TextStart() const { return bits & kTextStart; }
  // Where the next line starts, from where this one starts.
  size_t NextStart(size_t start) const { return start + length + 1 + ((bits & kLfAfter) != 0); }
};

class ProgramChecks {
 public:
  ProgramChecks();
  ~ProgramChecks();
  ProgramChecks(const ProgramChecks&) = delete;
  ProgramChecks& operator=(const ProgramChecks&) = delete;

  // Never blocks. Forgets the file checked before: the next line is a new file's first (the
  // tables are kept, so a run of many files sets them up once).
  void StartFile();
  // Never blocks. The next line as the text reader gives it (its first 255 bytes) and how
  // long it really was; the checks of its number, its length and its bytes run here.
  void BeginLine(std::string_view line, size_t full_length);
  // Never blocks. The same, for a caller that knows already whether the line may hold a byte
  // below 32, 127, 128 and above, or a "[" (may_hold_special false: it holds none).
  void BeginLine(std::string_view line, size_t full_length, bool may_hold_special);
  // Never blocks. From the size scan, at a blank outside quotes that the size rule looks at:
  // text[blank] is that blank. Jumps, REM and keywords in another case are seen here; the
  // words that can be none of them are passed over here, without a call.
  // readable_past_text: eight bytes past the text's end can be read (what they hold is no
  // part of it).
  void AtBlank(std::string_view text, size_t blank, bool readable_past_text = false) {
    size_t at = blank + 1;
    if (at >= text.size()) return;
    char first = text[at];
    char second = at + 1 < text.size() ? text[at + 1] : ' ';
    bool second_lower = second >= 'a' && second <= 'z';
    if (first >= 'A' && first <= 'Z' && !second_lower) {
      // In capitals only GOTO, GOSUB, THEN, REM, RESTORE and RUN matter here.
      bool may_matter = (first == 'G' && second == 'O') || (first == 'T' && second == 'H') ||
                        (first == 'R' && (second == 'E' || second == 'U'));
      if (!may_matter) return;
    } else if (!(first >= 'a' && first <= 'z') && !(first >= 'A' && first <= 'Z')) {
      return;
    }
    WordAfterBlank(text, at, readable_past_text);
  }

  // Never blocks. Lines of one block in file order, one after the other from block[start] on,
  // each as BeginLine, AtBlank and EndLine would take it (the whole line read). Bit i of
  // word_bits (bit i % 64 of word i / 64, words 0 to bit_words - 1) marks a blank at
  // block[i], outside quotes, that AtBlank is to see where it stands in a line's text (marks
  // elsewhere are passed over). block can be read eight bytes past the last line.
  void CheckLines(const LineFacts* lines, size_t count, const char* block, size_t start,
                  const uint64_t* word_bits, size_t bit_words);

  // Never blocks. The notes of the file, in its order, each "NAME:LINE: ..." with the file's
  // line counted from 1; at most kNotesShown, then "NAME: N more notes".
  std::vector<std::string> Notes(const std::string& name) const;

  // Never blocks. Whether the notes on characters are given (off where the cable translates
  // them: varnel with a charset set).
  void SetCharacterNotes(bool on);
  // Never blocks, changes nothing. Whether the file holds UTF-8 characters of several bytes
  // or placeholders, which the size counts byte by byte but a charset sends as one code.
  bool CharactersOfSeveralBytes() const;

  // Never blocks. The line ends; quotes_open: its last double quote is not closed.
  void EndLine(bool quotes_open) {
    if (quotes_open) QuoteNotClosed();
  }

 private:
  void QuoteNotClosed();
  void WordAfterBlank(std::string_view text, size_t at, bool readable_past_text);

  struct State;
  std::unique_ptr<State> state_;
};

// Bytes as a note shows them: printable ASCII as itself, every other byte as \xHH (with
// high_bytes_as_they_are as ShownText shows them, for a text that may hold UTF-8).
std::string Shown(std::string_view bytes, bool high_bytes_as_they_are = false);

}  // namespace pc::basic
