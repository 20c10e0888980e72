#include "basic/checks.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/bytes.hpp"
#include "basic/line_number_table.hpp"
#include "basic/pc1360.hpp"
#include "basic/program_lines.hpp"
#include "basic/stored_line.hpp"
#include "basic/stored_program.hpp"

namespace pc::basic {
namespace {

constexpr size_t kLineNumbers = kHighestLineNumber + 1;  // 0 to 65279 in the tables

// The kinds of notes, the most serious first: the notes shown are taken in this order.
enum Kind : uint8_t {
  kAgain,     // a line number given again
  kOrder,     // lower than the one before
  kRange,     // 0 or above 65279
  kJump,      // to a line the machine will not hold
  kStore,     // a line too long to store
  kNoNumber,  // a line without a number
  kRest,      // everything else, in file order
  kKinds
};

struct Note {
  int64_t file_line;
  std::string text;
};

// The first kNotesShown notes of one kind in file order, and how many there were.
struct NoteList {
  std::vector<Note> kept;
  int64_t count = 0;
};

// A line-number text as the notes show it: the first 12 digits, and a mark when there were
// more (a number that long is no line number the machine takes anyway).
std::string ShownNumber(std::string_view digits) {
  constexpr size_t kDigits = 12;
  if (digits.size() <= kDigits) return std::string(digits);
  std::string shown(digits.substr(0, kDigits));
  shown += "...";
  return shown;
}

// "line 10: ", before every note on a numbered line; nothing for a line without a number.
struct LinePrefix {
  std::string_view digits;
  bool numbered;
  std::string Text() const { return numbered ? "line " + ShownNumber(digits) + ": " : ""; }
};

bool IsLower(char c) {
  return c >= 'a' && c <= 'z';
}

// Characters of a line as a user counts them in a UTF-8 file: each character one (so is a
// byte that is no part of one).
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

struct ProgramChecks::State {
  StoredProgram program;
  ProgramLines lines;
  Charset charset = Charset::kNone;
  bool character_notes = true;
  // Of the first reading: whether the file holds UTF-8 characters of several bytes and no
  // byte that is no part of one (then its characters are read as UTF-8, else as codes).
  bool valid_utf8 = true;
  bool any_multibyte = false;
  // Of the second: one bit a line number seen, the file line that first gave it, and the jump
  // targets said to be missing; the entries set, to clear for the next file.
  std::vector<uint64_t> seen = std::vector<uint64_t>((kLineNumbers + 63) / 64);
  std::vector<uint64_t> missing_said = std::vector<uint64_t>((kLineNumbers + 63) / 64);
  LineNumberTable<int64_t> first_line_of;
  std::vector<uint32_t> numbers_set;
  int64_t previous_number = -1;
  bool lf_alone = false;
  std::array<NoteList, kKinds> notes;

  void StartFile(Charset cable) {
    charset = cable;
    program.StartFile(cable);
    lines.Start();
    valid_utf8 = true;
    any_multibyte = false;
    for (uint32_t number : numbers_set) {
      seen[number / 64] = 0;
      missing_said[number / 64] = 0;
      first_line_of[number] = 0;
    }
    numbers_set.clear();
    previous_number = -1;
    lf_alone = false;
    notes = {};
  }

  static bool Bit(const std::vector<uint64_t>& bits, uint32_t n) {
    return (bits[n / 64] >> (n % 64)) & 1;
  }
  void SetBit(std::vector<uint64_t>& bits, uint32_t n) {
    bits[n / 64] |= uint64_t{1} << (n % 64);
    numbers_set.push_back(n);
  }

  // The text is made only for a note that is kept.
  template <typename MakeText>
  void Add(Kind kind, int64_t file_line, MakeText&& make_text) {
    NoteList& list = notes[kind];
    ++list.count;
    if (list.kept.size() < kNotesShown) list.kept.push_back({file_line, make_text()});
  }

  // The first reading: what the machine will hold, and how the file's characters read.
  void Learn(std::string_view line, int64_t file_line, bool cut) {
    program.AddLine(line, file_line, cut);
    for (size_t i = 0; i < line.size() && valid_utf8;) {
      if (static_cast<uint8_t>(line[i]) < 0x80) {
        ++i;
        continue;
      }
      char32_t character = 0;
      size_t length = DecodeUtf8(line, i, &character);
      if (length == 0) {
        valid_utf8 = false;
        break;
      }
      any_multibyte = true;
      i += length;
    }
  }

  void Check(std::string_view line, LineEnd end, int64_t file_line, bool cut);
  void CheckNumber(const StoredLine& read, std::string_view digits, int64_t file_line);
  void CheckLength(std::string_view line, std::string_view sent, const StoredLine& read,
                   size_t lead, bool cut, const LinePrefix& prefix, int64_t file_line);
  void CheckBytes(std::string_view line, const LinePrefix& prefix, int64_t file_line);

  StoredLine read_;  // of the line checked, its lists' room kept for the next
};

void ProgramChecks::State::Check(std::string_view line, LineEnd end, int64_t file_line, bool cut) {
  if (file_line == 1 && line.starts_with(kByteOrderMark)) {
    Add(kRest, file_line,
        [] { return "the file starts with a byte order mark (" + Shown(kByteOrderMark) + ")"; });
    line.remove_prefix(kByteOrderMark.size());
  }
  if (end == LineEnd::kLf && !lf_alone) {
    lf_alone = true;
    Add(kRest, file_line, [] {
      return std::string(
          "lines end in LF alone: the PC-1360 reads one line; brisko makes a copy with CR");
    });
  }
  size_t lead = 0;
  while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
  if (lead == line.size()) return;  // an empty line is nothing
  std::string_view sent = program.AsSent(line, false);
  ReadStoredLine(sent, read_);
  const StoredLine& read = read_;
  const std::string_view digits = sent.substr(read.number_text.offset, read.number_text.length);
  // What every note on a numbered line starts with, made only for a note.
  const LinePrefix prefix{read.number ? digits : std::string_view(), read.number.has_value()};
  if (read.number) {
    CheckNumber(read, digits, file_line);
  } else {
    Add(kNoNumber, file_line,
        [] { return std::string("no line number: the PC-1360 stores only numbered lines"); });
  }
  if (read.number) CheckLength(line, sent, read, lead, cut, prefix, file_line);
  for (const KeywordInLine& keyword : read.keywords) {
    std::string_view written = sent.substr(keyword.text.offset, keyword.text.length);
    if (std::none_of(written.begin(), written.end(), IsLower)) continue;
    Add(kRest, file_line, [&] {
      return prefix.Text() + std::string(written) +
             ": not counted as a keyword by the size rule; the PC-1360 is believed to take it "
             "as " +
             std::string(keyword.keyword->text) + " (not confirmed)";
    });
    break;  // one note of a kind a line
  }
  if (!read.strings.empty()) {
    const TextSpan& last = read.strings.back();
    if (last.length < 2 || sent[last.offset + last.length - 1] != '"')
      Add(kRest, file_line, [&] { return prefix.Text() + "a double quote is not closed"; });
  }
  CheckBytes(line, prefix, file_line);
  // Jumps of a line the machine will hold (not of one a later line of its number replaces)
  // to a line it will not: at the first jump to each.
  if (read.stored && program.FileLineOf(*read.number) == file_line) {
    for (const JumpTarget& target : read.targets) {
      if (program.FileLineOf(target.number) != 0 || Bit(missing_said, target.number)) continue;
      SetBit(missing_said, target.number);
      Add(kJump, file_line, [&] {
        std::string number = std::to_string(target.number);
        return prefix.Text() + std::string(target.after->text) + " " + number +
               ": there is no line " + number;
      });
    }
  }
}

// The line's length: what the machine stores of it, and what its editor shows.
void ProgramChecks::State::CheckLength(std::string_view line, std::string_view sent,
                                       const StoredLine& read, size_t lead, bool cut,
                                       const LinePrefix& prefix, int64_t file_line) {
  if (cut || read.body_bytes > kStorableLine) {
    Add(kStore, file_line, [&] {
      return prefix.Text() +
             (cut ? "more than " + std::to_string(ProgramLines::kLongestLine)
                  : std::to_string(read.body_bytes)) +
             " bytes: the PC-1360 cannot store more than " + std::to_string(kStorableLine) +
             (line.size() > kStorableLine ? " (kolvar counts the first 255)" : "");
    });
    return;
  }
  // As typed: from its number on; with a charset each code one, in a UTF-8 file each
  // character one, in any other file each byte.
  size_t characters = charset != Charset::kNone     ? sent.size() - lead
                      : valid_utf8 && any_multibyte ? CharacterCount(line.substr(lead))
                                                    : line.size() - lead;
  if (characters > kEditableLine)
    Add(kRest, file_line, [&] {
      return prefix.Text() + std::to_string(characters) +
             " characters: the PC-1360 cannot edit a line of more than 80";
    });
}

void ProgramChecks::State::CheckNumber(const StoredLine& read, std::string_view digits,
                                       int64_t file_line) {
  const uint32_t number = *read.number;
  if (number < static_cast<uint32_t>(kLowestLineNumber) ||
      number > static_cast<uint32_t>(kHighestLineNumber)) {
    Add(kRange, file_line, [&] {
      return "line " + ShownNumber(digits) + ": the PC-1360 takes line numbers 1 to 65279";
    });
    return;
  }
  if (Bit(seen, number)) {
    Add(kAgain, file_line, [&] {
      return "line " + ShownNumber(digits) + " again (first at " +
             std::to_string(first_line_of[number]) + "): typed, the second replaces the first";
    });
  } else {
    SetBit(seen, number);
    first_line_of[number] = file_line;
    if (previous_number > static_cast<int64_t>(number))
      Add(kOrder, file_line, [&] {
        return "line " + ShownNumber(digits) + " after line " + std::to_string(previous_number) +
               ": the PC-1360 keeps lines in the order of their numbers";
      });
  }
  previous_number = number;
}

void ProgramChecks::State::CheckBytes(std::string_view line, const LinePrefix& prefix,
                                      int64_t file_line) {
  bool control = false, without_character = false, with_code = false, without_code = false;
  const bool as_utf8 = valid_utf8 && any_multibyte;
  for (size_t i = 0; i < line.size();) {
    auto code = static_cast<uint8_t>(line[i]);
    if (code < 32 || code == 127) {
      if (!control)
        Add(kRest, file_line,
            [&] { return prefix.Text() + "control byte " + Shown(line.substr(i, 1)); });
      control = true;
      ++i;
      continue;
    }
    if (code < 128) {
      ++i;
      continue;
    }
    if (!as_utf8) {
      // Read as PC-1360 codes: a code without a character is worth a note.
      if (character_notes && !without_character && !CharacterOfCode(code)) {
        without_character = true;
        Add(kRest, file_line, [&] {
          return prefix.Text() + "byte " + Shown(line.substr(i, 1)) +
                 " is a PC-1360 code without a character";
        });
      }
      ++i;
      continue;
    }
    // Read as UTF-8: a character of the table has a code, any other has none.
    char32_t character = 0;
    size_t length = DecodeUtf8(line, i, &character);
    std::string_view bytes = line.substr(i, length);
    std::optional<uint8_t> pc_code = CodeOfCharacter(character);
    if (character_notes && pc_code && !with_code) {
      with_code = true;
      Add(kRest, file_line, [&] {
        return prefix.Text() + Shown(bytes) + " is &" + HexDigits(*pc_code) +
               " on the PC-1360; charset=utf8 in varnel.ini sends it so";
      });
    } else if (character_notes && !pc_code && !without_code) {
      without_code = true;
      Add(kRest, file_line, [&] { return prefix.Text() + Shown(bytes) + " has no PC-1360 code"; });
    }
    i += length;
  }
}

ProgramChecks::ProgramChecks() : state_(std::make_unique<State>()) {}
ProgramChecks::~ProgramChecks() = default;

void ProgramChecks::SetCharacterNotes(bool on) {
  state_->character_notes = on;
}

void ProgramChecks::CheckFile(TextReader& file, Charset charset) {
  State& s = *state_;
  s.StartFile(charset);
  auto learn = [&s](std::string_view line, LineEnd, int64_t file_line, bool cut) {
    s.Learn(line, file_line, cut);
  };
  auto check = [&s](std::string_view line, LineEnd end, int64_t file_line, bool cut) {
    s.Check(line, end, file_line, cut);
  };
  file.Rewind();
  file.ForEachBlock([&](std::string_view bytes) { s.lines.Feed(bytes, learn); });
  s.lines.Finish(learn);
  file.Rewind();
  s.lines.Start();
  file.ForEachBlock([&](std::string_view bytes) { s.lines.Feed(bytes, check); });
  s.lines.Finish(check);
}

void ProgramChecks::CheckText(std::string_view text, Charset charset) {
  State& s = *state_;
  s.StartFile(charset);
  auto learn = [&s](std::string_view line, LineEnd, int64_t file_line, bool cut) {
    s.Learn(line, file_line, cut);
  };
  auto check = [&s](std::string_view line, LineEnd end, int64_t file_line, bool cut) {
    s.Check(line, end, file_line, cut);
  };
  s.lines.Feed(text, learn);
  s.lines.Finish(learn);
  s.lines.Start();
  s.lines.Feed(text, check);
  s.lines.Finish(check);
}

int64_t ProgramChecks::StoredBytes() const {
  return state_->program.Bytes();
}

std::vector<std::string> ProgramChecks::Notes(const std::string& name) const {
  const State& s = *state_;
  const std::string file = ShownText(name);
  std::vector<std::string> lines;
  int64_t count = 0;
  // Kind by kind, the most serious first (the lists stand in that order); each list holds its
  // notes in file order, as they were found.
  for (const NoteList& list : s.notes) {
    count += list.count;
    for (const Note& note : list.kept)
      if (lines.size() < kNotesShown)
        lines.push_back(file + ":" + std::to_string(note.file_line) + ": " + note.text);
  }
  if (count > static_cast<int64_t>(lines.size()))
    lines.push_back(file + ": " + Counted(count - static_cast<int64_t>(lines.size()), "more note"));
  return lines;
}

}  // namespace pc::basic
