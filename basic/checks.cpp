#include "basic/checks.hpp"
#include "base/bytes.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "basic/byte_marks.hpp"
#include "basic/charset.hpp"
#include "basic/keyword_table.hpp"
#include "basic/pc1360.hpp"

namespace pc::basic {
namespace {

constexpr size_t kLineNumbers = kHighestLineNumber + 1;  // 0 to 65279 in the tables

struct Note {
  int64_t file_line;
  int64_t order;  // in which it was found, for notes of one line
  std::string text;
};

// The first kNotesShown notes of one kind in file order, and how many there were.
struct NoteList {
  std::vector<Note> kept;
  int64_t count = 0;

  // The text is made only for a note that is kept.
  template <typename MakeText>
  void Add(int64_t file_line, int64_t& order, MakeText&& make_text) {
    ++count;
    if (kept.size() < kNotesShown) kept.push_back({file_line, order++, make_text()});
  }
};

// The jump keywords whose plain number can be checked, and whether a list may follow.
struct JumpWord {
  std::string_view word;
  bool list;  // ON ... GOTO 10,20,30
};
constexpr JumpWord kJumpWords[] = {
    {"GOTO", true}, {"GOSUB", true}, {"THEN", false}, {"RESTORE", false}, {"RUN", false}};

bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsLetter(char c) {
  return IsUpper(c) || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether any byte of the line is a control byte (below 32, or 127), 0x80 and above, or a
// "[" (which may start a placeholder), eight bytes at a time (the last eight overlap the ones
// before: a byte looked at twice changes nothing).
bool HasSpecialBytes(std::string_view line) {
  auto special = [](uint64_t chunk) {
    // Exact as a whole: a false mark stands only above a true one.
    uint64_t below_32 = (chunk - Repeated(0x20)) & ~chunk & kHighBits;
    return (chunk & kHighBits) | below_32 | FirstMarkOfByte(chunk, 127) |
           FirstMarkOfByte(chunk, '[');
  };
  if (line.size() < 8) {
    bool found = false;
    for (char c : line)
      found |= static_cast<uint8_t>(c) < 32 || static_cast<uint8_t>(c) >= 127 || c == '[';
    return found;
  }
  uint64_t found = 0;
  size_t i = 0;
  for (; i + 8 <= line.size(); i += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, line.data() + i, 8);
    found |= special(chunk);
  }
  uint64_t last;
  std::memcpy(&last, line.data() + line.size() - 8, 8);
  return (found | special(last)) != 0;
}

// The letters at the start of eight bytes (all readable), at most limit of them, whether one
// of those is in lower case, and those letters packed as PackedWord packs them (key), all
// eight looked at together.
struct Letters {
  size_t count;
  bool lower;
  uint64_t key;
};
Letters LettersOf8(const char* bytes, size_t limit) {
  uint64_t x;
  std::memcpy(&x, bytes, 8);
  uint64_t not_letters = ~LetterMarks(x) & kHighBits;
  size_t count = std::min(static_cast<size_t>(std::countr_zero(not_letters)) / 8, limit);
  uint64_t within = count >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * count)) - 1;
  return {count, (LowerMarks(x) & within) != 0, x & within};
}

constexpr auto kJumpKeys = [] {
  std::array<uint64_t, std::size(kJumpWords)> keys{};
  for (size_t j = 0; j < keys.size(); ++j) keys[j] = PackedWord(kJumpWords[j].word);
  return keys;
}();

// Characters of a line as a user counts them: UTF-8 characters one each (so does a byte that
// is no part of one).
size_t CharacterCount(std::string_view line) {
  size_t count = 0;
  for (char c : line) count += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

std::string Shown(std::string_view bytes, bool high_bytes_as_they_are) {
  if (high_bytes_as_they_are) return ShownText(bytes);
  std::string shown;
  for (char c : bytes) {
    auto code = static_cast<uint8_t>(c);
    if (code >= 32 && code < 127) {
      shown.push_back(c);
    } else {
      shown += "\\x" + HexDigits(code);
    }
  }
  return shown;
}

// A table with an entry for every line number that reads 0 where nothing was set. Its memory
// is taken zeroed from the host, which gives a page only when it is first written: a small
// program pays for the few pages its numbers touch, not for the whole table.
template <typename T>
class LineNumberTable {
 public:
  LineNumberTable() : entries_(static_cast<T*>(std::calloc(kLineNumbers, sizeof(T)))) {
    if (!entries_) throw std::bad_alloc();
  }
  ~LineNumberTable() { std::free(entries_); }
  LineNumberTable(const LineNumberTable&) = delete;
  LineNumberTable& operator=(const LineNumberTable&) = delete;
  T& operator[](size_t number) { return entries_[number]; }
  const T& operator[](size_t number) const { return entries_[number]; }

 private:
  T* entries_;
};

// A line-number text as the notes show it: the first 12 digits, and a mark when there were
// more (a number that long is no line number the machine takes anyway). Made only for a note
// or a jump's reference, never for every line.
struct ShownNumber {
  static constexpr size_t kDigits = 12;
  char text[kDigits + 3];
  uint8_t length = 0;

  explicit ShownNumber(std::string_view digits) {
    length = static_cast<uint8_t>(std::min(digits.size(), kDigits));
    std::memcpy(text, digits.data(), length);
    if (digits.size() > kDigits) {
      std::memcpy(text + length, "...", 3);
      length += 3;
    }
  }
  std::string_view View() const { return {text, length}; }
};

// The first jump of the file to one line number, for its note if the file has no such line.
struct Reference {
  int64_t file_line;
  int64_t order;
  uint16_t target;
  uint8_t word;      // of kJumpWords
  bool from_number;  // the line of the jump has a number (from is its text)
  ShownNumber from;
};

struct ProgramChecks::State {
  // One bit a line number that this file has defined, which the check of every line reads;
  // first_line_of (its file line, counted from 1) is read only for a note. File lines are
  // counted in 64 bits, as everything else counts them.
  std::vector<uint64_t> defined_bits = std::vector<uint64_t>((kLineNumbers + 63) / 64);
  LineNumberTable<int64_t> first_line_of;
  // The first reference to each line number: its place in references, counted from 1 (0:
  // none yet).
  LineNumberTable<uint32_t> reference_of;
  std::vector<Reference> references;
  // The entries of the tables that this file set, so that the next file starts from clean
  // tables without clearing all of them (a run of many small files).
  std::vector<uint16_t> defined;
  int64_t file_line = 0;
  int64_t order = 0;
  int previous_number = -1;
  int number = -1;               // of the line now checked; -1 for none, 65280 for any higher
  std::string_view number_text;  // its digits as the line writes them (valid while it is checked)
  bool after_rem = false;
  bool lf_alone = false;
  bool valid_utf8 = true;
  bool any_multibyte = false;
  bool placeholders = false;  // a spelling such as [PI] that a charset sends as one code
  bool character_notes = true;
  NoteList general;   // notes that hold however the file's bytes are read
  NoteList as_utf8;   // character notes when the file is read as UTF-8
  NoteList as_codes;  // character notes when its bytes are PC-1360 codes

  std::string LinePrefix() const {
    return number >= 0 ? "line " + std::string(ShownNumber(number_text).View()) + ": "
                       : std::string();
  }
  template <typename MakeText>
  void Add(NoteList& list, MakeText&& make_text) {
    list.Add(file_line, order, [&] { return LinePrefix() + make_text(); });
  }
  template <typename MakeText>
  void AddPlain(NoteList& list, MakeText&& make_text) {
    list.Add(file_line, order, make_text);
  }

  // The checks of BeginLine; inline in the loop of CheckLines.
  [[gnu::always_inline]] inline void BeginLine(std::string_view line, size_t full_length,
                                               bool may_hold_special);
  [[gnu::always_inline]] inline void CheckNumber(std::string_view line);
  void CheckBytes(std::string_view line, size_t full_length, bool special_bytes);
  void CheckJump(std::string_view text, size_t at, size_t jump);
};

// The digits at the start of a line of at least eight bytes and, for up to eight of them, their
// value, all eight bytes looked at together.
struct LeadingDigits {
  size_t count;
  uint32_t value;  // when count is 1 to 8
};
LeadingDigits LeadingDigitsOf8(const char* bytes) {
  uint64_t chunk;
  std::memcpy(&chunk, bytes, 8);
  // A digit is 0x30 to 0x39: after the xor, 0 to 9; anything else is 10 or more.
  uint64_t offset = chunk ^ 0x3030303030303030ull;
  uint64_t others =
      (((offset & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull) | offset) & 0x8080808080808080ull;
  size_t count = static_cast<size_t>(std::countr_zero(others)) / 8;
  if (count == 0) return {0, 0};  // no digit: nothing to shift into place
  // The digits to the top bytes, zeros before them; then pairs, fours and eights summed.
  uint64_t v = (offset & 0x0F0F0F0F0F0F0F0Full) << (8 * (8 - count));
  v = (v * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
  v = ((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
  return {count, static_cast<uint32_t>(v)};
}

inline void ProgramChecks::State::CheckNumber(std::string_view line) {
  size_t digits = 0;
  int value = 0;
  LeadingDigits leading = line.size() >= 8 ? LeadingDigitsOf8(line.data()) : LeadingDigits{0, 0};
  if (leading.count > 0 && leading.count < 8) {
    digits = leading.count;
    value = leading.value > kHighestLineNumber ? kHighestLineNumber + 1
                                               : static_cast<int>(leading.value);
  } else {
    while (digits < line.size() && IsDigit(line[digits])) ++digits;
    for (size_t i = 0; i < digits && value <= kHighestLineNumber; ++i)
      value = value * 10 + (line[i] - '0');
  }
  number_text = line.substr(0, digits);
  if (digits == 0) {
    number = -1;
    if (!line.empty())
      AddPlain(general, [&] {
        return std::string("no line number: the PC-1360 stores only numbered lines");
      });
    return;
  }
  number = value > kHighestLineNumber ? kHighestLineNumber + 1 : value;
  if (number < kLowestLineNumber || number > kHighestLineNumber) {
    Add(general, [&] { return std::string("the PC-1360 takes line numbers 1 to 65279"); });
    return;
  }
  const auto n = static_cast<size_t>(number);
  uint64_t& defined_word = defined_bits[n / 64];
  const uint64_t bit = uint64_t{1} << (n % 64);
  if (defined_word & bit) {
    AddPlain(general, [&] {
      return std::string("line " + std::string(ShownNumber(number_text).View()) +
                         " again (first at " + std::to_string(first_line_of[n]) +
                         "): typed, the second replaces the first");
    });
  } else {
    defined_word |= bit;
    first_line_of[n] = file_line;
    defined.push_back(static_cast<uint16_t>(number));
    if (previous_number > number)
      AddPlain(general, [&] {
        return std::string("line " + std::string(ShownNumber(number_text).View()) + " after line " +
                           std::to_string(previous_number) +
                           ": the PC-1360 keeps lines in the order of their numbers");
      });
  }
  previous_number = number;
}

void ProgramChecks::State::CheckBytes(std::string_view line, size_t full_length,
                                      bool special_bytes) {
  bool has_lf = special_bytes && line.find('\n') != std::string_view::npos;
  if (has_lf && !lf_alone) {
    lf_alone = true;
    AddPlain(general, [] {
      return std::string(
          "lines end in LF alone: the PC-1360 reads one line; brisko makes a "
          "copy with CR");
    });
  }
  // The length notes, but for a text whose lines end in LF alone: that one note says it.
  if (!has_lf && line.size() > kEditableLine) {
    if (full_length > kStorableLine) {
      Add(general, [&] {
        return std::to_string(full_length) + " bytes: the PC-1360 cannot store more than " +
               std::to_string(kStorableLine) + " (kolvar counts the first 255)";
      });
    } else if (size_t characters = CharacterCount(line); characters > kEditableLine) {
      Add(general, [&] {
        return std::to_string(characters) +
               " characters: the PC-1360 cannot edit a line of more than 80";
      });
    }
  }
  if (!special_bytes) return;
  for (size_t i = 0; i < line.size();) {
    auto code = static_cast<uint8_t>(line[i]);
    if (code < 32 || code == 127) {
      if (code != '\n') Add(general, [&] { return "control byte " + Shown(line.substr(i, 1)); });
      ++i;
      continue;
    }
    if (code < 128) {
      if (code == '[' && StartsWithPlaceholder(line.substr(i))) placeholders = true;
      ++i;
      continue;
    }
    // Read as PC-1360 codes: a code without a character is worth a note.
    if (!CharacterOfCode(code))
      Add(as_codes, [&] {
        return "byte " + Shown(line.substr(i, 1)) + " is a PC-1360 code without a character";
      });
    // Read as UTF-8: a character of the table has a code, any other has none.
    char32_t character = 0;
    size_t length = DecodeUtf8(line, i, &character);
    if (length == 0) {
      // A sequence the reader cut at 255 bytes is no fault of the file.
      bool cut = full_length > line.size() && line.size() - i < 4;
      if (!cut) valid_utf8 = false;
      ++i;
      continue;
    }
    any_multibyte = true;
    std::string_view bytes = line.substr(i, length);
    if (std::optional<uint8_t> pc_code = CodeOfCharacter(character)) {
      Add(as_utf8, [&] {
        return Shown(bytes) + " is &" + HexDigits(*pc_code) +
               " on the PC-1360; charset=utf8 in varnel.ini sends it so";
      });
    } else {
      Add(as_utf8, [&] { return Shown(bytes) + " has no PC-1360 code"; });
    }
    i += length;
  }
}

void ProgramChecks::State::CheckJump(std::string_view text, size_t at, size_t jump_index) {
  const JumpWord& jump = kJumpWords[jump_index];
  size_t p = at + jump.word.size();
  for (;;) {
    while (p < text.size() && text[p] == ' ') ++p;
    size_t start = p;
    int value = 0;
    while (p < text.size() && IsDigit(text[p])) {
      if (value <= kHighestLineNumber) value = value * 10 + (text[p] - '0');
      ++p;
    }
    if (p == start) return;  // no plain number: a computed target or a label
    while (p < text.size() && text[p] == ' ') ++p;
    bool last = p == text.size() || text[p] == ':';
    if (!last && !(text[p] == ',')) return;  // part of an expression: not checkable
    if (value >= kLowestLineNumber && value <= kHighestLineNumber) {
      uint32_t& first = reference_of[static_cast<size_t>(value)];
      if (first == 0) {
        references.push_back({.file_line = file_line,
                              .order = order++,
                              .target = static_cast<uint16_t>(value),
                              .word = static_cast<uint8_t>(jump_index),
                              .from_number = number >= 0,
                              .from = ShownNumber(number_text)});
        first = static_cast<uint32_t>(references.size());
      }
    }
    if (last || !jump.list) return;
    ++p;  // the comma of ON ... GOTO 10,20,30
  }
}

ProgramChecks::ProgramChecks() : state_(std::make_unique<State>()) {}

bool ProgramChecks::CharactersOfSeveralBytes() const {
  const State& s = *state_;
  return (s.any_multibyte && s.valid_utf8) || s.placeholders;
}

void ProgramChecks::SetCharacterNotes(bool on) {
  state_->character_notes = on;
}

void ProgramChecks::StartFile() {
  State& s = *state_;
  for (uint16_t number : s.defined) {
    s.first_line_of[number] = 0;
    s.defined_bits[number / 64] = 0;
  }
  for (const Reference& reference : s.references) s.reference_of[reference.target] = 0;
  s.defined.clear();
  s.references.clear();
  s.file_line = s.order = 0;
  s.previous_number = s.number = -1;
  s.after_rem = s.lf_alone = s.any_multibyte = s.placeholders = false;
  s.valid_utf8 = true;
  s.general = s.as_utf8 = s.as_codes = NoteList();
}
ProgramChecks::~ProgramChecks() = default;

void ProgramChecks::BeginLine(std::string_view line, size_t full_length) {
  BeginLine(line, full_length, HasSpecialBytes(line));
}

inline void ProgramChecks::State::BeginLine(std::string_view line, size_t full_length,
                                            bool may_hold_special) {
  ++file_line;
  after_rem = false;
  if (file_line == 1 && line.starts_with(kByteOrderMark)) {
    number = -1;
    AddPlain(general, [&] {
      return std::string("the file starts with a byte order mark (" + Shown(kByteOrderMark) + ")");
    });
    line.remove_prefix(kByteOrderMark.size());
    full_length -= kByteOrderMark.size();
  }
  CheckNumber(line);
  // Most lines are short and plain: nothing more to look at.
  if (may_hold_special || line.size() > kEditableLine)
    CheckBytes(line, full_length, may_hold_special);
}

void ProgramChecks::BeginLine(std::string_view line, size_t full_length, bool may_hold_special) {
  state_->BeginLine(line, full_length, may_hold_special);
}

// How far ahead of the line it checks CheckLines asks for the block's bytes.
constexpr size_t kPrefetchAhead = 512;

void ProgramChecks::CheckLines(const LineFacts* lines, size_t count, const char* block,
                               size_t start, const uint64_t* word_bits, size_t bit_words) {
  if (count == 0) return;
  // The marked blanks in block order, from the first line's start on: a cursor that passes
  // each line's texts once, whatever the lines' lengths.
  size_t w = start / 64;
  uint64_t bits = word_bits[w] & (~uint64_t{0} << (start % 64));
  auto next_marked = [&]() -> size_t {
    while (bits == 0) {
      if (++w >= bit_words) return SIZE_MAX;
      bits = word_bits[w];
    }
    return 64 * w + static_cast<size_t>(std::countr_zero(bits));
  };
  size_t marked = next_marked();
  for (size_t i = 0; i < count; ++i) {
    const LineFacts facts = lines[i];
    // The block's bytes were most often written on another core: asked for well ahead, they
    // are here when the lines reach them.
    __builtin_prefetch(block + start + kPrefetchAhead);
    std::string_view line(block + start, facts.length);
    state_->BeginLine(line, facts.length, (facts.bits & LineFacts::kMayHoldSpecial) != 0);
    std::string_view text = line.substr(facts.TextStart());
    const size_t text_at = start + facts.TextStart();
    const size_t line_end = start + facts.length;
    for (; marked < text_at; marked = next_marked()) bits &= bits - 1;  // none in a number
    for (; marked < line_end; marked = next_marked()) {
      AtBlank(text, marked - text_at, true);
      bits &= bits - 1;
    }
    EndLine((facts.bits & LineFacts::kQuotesOpen) != 0);
    start = facts.NextStart(start);
  }
}

void ProgramChecks::WordAfterBlank(std::string_view text, size_t at, bool readable_past_text) {
  State& s = *state_;
  if (s.after_rem) return;  // a remark's words are no statement's
  size_t end = at;
  bool lower = false;
  uint64_t first_eight = 0;  // the word's first eight letters at most, as PackedWord packs them
  if (readable_past_text) {
    // The first eight bytes at once, cut at the text's end.
    Letters letters = LettersOf8(text.data() + at, text.size() - at);
    end += letters.count;
    lower = letters.lower;
    first_eight = letters.key;
  }
  if (!readable_past_text || end - at == 8)
    while (end < text.size() && IsLetter(text[end])) lower |= !IsUpper(text[end++]);
  std::string_view word = text.substr(at, end - at);
  if (!readable_past_text) first_eight = PackedWord(word.substr(0, 8));
  if (lower) {
    // A keyword of the table in another case, where the size rule looks for one: between
    // blanks.
    if (word.size() > kolvar::kLongestKeyword || end >= text.size() || text[end] != ' ') return;
    char entry[kolvar::kLongestKeyword + 2] = {' '};
    for (size_t i = 0; i < word.size(); ++i)
      entry[i + 1] = static_cast<char>(IsUpper(word[i]) ? word[i] : word[i] - 'a' + 'A');
    entry[word.size() + 1] = ' ';
    if (kolvar::Keywords().MatchAt(std::string_view(entry, word.size() + 2), 0) >= 0)
      s.Add(s.general,
            [&] { return std::string(std::string(word) + ": not counted as a keyword"); });
    return;
  }
  if ((first_eight & 0xFFFFFF) == PackedWord("REM")) {
    s.after_rem = true;
    return;
  }
  // A jump keyword, the whole word, directly followed by its number or a blank (a word of
  // eight letters or more fills all eight bytes and is none of them).
  if (end < text.size() && !IsDigit(text[end]) && text[end] != ' ') return;
  for (size_t j = 0; j < kJumpKeys.size(); ++j) {
    if (first_eight != kJumpKeys[j]) continue;
    s.CheckJump(text, at, j);
    return;
  }
}

void ProgramChecks::QuoteNotClosed() {
  State& s = *state_;
  s.Add(s.general, [] { return std::string("a double quote is not closed"); });
}

std::vector<std::string> ProgramChecks::Notes(const std::string& name) const {
  const State& s = *state_;
  std::vector<Note> all(s.general.kept.begin(), s.general.kept.end());
  int64_t count = s.general.count;
  if (s.character_notes) {
    const NoteList& characters = s.valid_utf8 && s.any_multibyte ? s.as_utf8 : s.as_codes;
    all.insert(all.end(), characters.kept.begin(), characters.kept.end());
    count += characters.count;
  }
  // Jumps to lines that the file does not have, at their first reference: known only now.
  std::vector<Note> jumps;
  for (const Reference& reference : s.references) {
    if (s.first_line_of[reference.target] != 0) continue;
    ++count;
    // The prefix every note on that line has.
    std::string where =
        reference.from_number ? "line " + std::string(reference.from.View()) + ": " : std::string();
    std::string target = std::to_string(reference.target);
    std::string jump = std::string(kJumpWords[reference.word].word) + " " + target;
    jumps.push_back(
        {reference.file_line, reference.order, where + jump + ": there is no line " + target});
  }
  std::sort(jumps.begin(), jumps.end(), [](const Note& a, const Note& b) {
    return a.file_line != b.file_line ? a.file_line < b.file_line : a.order < b.order;
  });
  if (jumps.size() > kNotesShown) jumps.resize(kNotesShown);
  all.insert(all.end(), jumps.begin(), jumps.end());
  std::stable_sort(all.begin(), all.end(), [](const Note& a, const Note& b) {
    return a.file_line != b.file_line ? a.file_line < b.file_line : a.order < b.order;
  });
  const std::string shown = ShownText(name);
  std::vector<std::string> lines;
  for (size_t i = 0; i < all.size() && i < kNotesShown; ++i)
    lines.push_back(shown + ":" + std::to_string(all[i].file_line) + ": " + all[i].text);
  if (count > static_cast<int64_t>(lines.size()))
    lines.push_back(shown + ": " +
                    Counted(count - static_cast<int64_t>(lines.size()), "more note"));
  return lines;
}

}  // namespace pc::basic
