// The checks of a program before the cable, in this order: the kinds of notes and how they are
// kept; the facts of a line (its bytes, both ways of reading the file's characters, and the
// machine's reading of it); the batches that read lines on other threads; the state of one
// file's checks (what the machine holds, the held lines' jumps, the notes of each line, and
// at the end the jumps to missing lines); one reading of the file's lines, on this thread or
// with workers; and the public calls.
#include "basic/checks.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "base/bytes.hpp"
#include "base/ordered_jobs.hpp"
#include "basic/byte_marks.hpp"
#include "basic/line_number_table.hpp"
#include "basic/pc1360.hpp"
#include "basic/program_lines.hpp"
#include "basic/stored_line.hpp"
#include "basic/stored_program.hpp"
#include "host/processors.hpp"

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

// The facts of a line's bytes under one way of reading the file's characters: as PC-1360
// codes, or as UTF-8 characters.
struct ByteFacts {
  size_t characters = 0;  // as typed, from the number on
  // The first byte of each kind worth a note, in the line without a byte order mark.
  struct Byte {
    size_t at = SIZE_MAX;
    size_t length = 0;
    uint8_t code = 0;  // a UTF-8 character's PC-1360 code
  };
  Byte control, without_character, with_code, without_code;
};

// What a line holds that the notes ask about, found where the line is read (on another
// thread, for a large program). Whether the file's characters read as UTF-8 is known only
// at its end (every line valid UTF-8, and some character of several bytes), so the facts of a
// line's bytes are found both ways where they can differ.
struct LineFacts {
  bool utf8_valid = true;  // its bytes of 0x80 and above are UTF-8
  bool multibyte = false;  // and there are some: then the two ways differ
  bool blank = false;      // nothing but blanks and tabs: no line at all
  // The first keyword not in capitals, and where it stands in what the machine reads.
  const Pc1360Keyword* lower_keyword = nullptr;
  TextSpan lower_keyword_text;
  bool quote_open = false;
  ByteFacts as_codes, as_utf8;
};

// How the lines of the file are read.
struct Reading {
  Charset charset = Charset::kNone;
  bool character_notes = true;
};

// The numbers of a line that name one line of this program, in the order they stand, after
// those in jumps: its targets and its numbers too high to be one (number 65,280), but range
// bounds and RENUM's and CHAIN's numbers.
void AppendLineJumps(const StoredLine& read, std::vector<JumpTarget>& jumps) {
  auto names_a_line = [](const JumpTarget& target) { return target.role == TargetRole::kLine; };
  auto target = read.targets.begin(), too_high = read.too_high.begin();
  while (target != read.targets.end() || too_high != read.too_high.end()) {
    const bool take_target =
        too_high == read.too_high.end() ||
        (target != read.targets.end() && target->text.offset < too_high->text.offset);
    const JumpTarget& next = take_target ? *target++ : *too_high++;
    if (names_a_line(next)) jumps.push_back(next);
  }
}

// What the checks need of a line as the machine reads it, compact (the facts beside it): the
// numbers that name a line (AppendLineJumps) stand in a list of all the lines'.
struct LineRead {
  LineSummary summary;
  TextSpan number_text;
  size_t targets_begin = 0;
  size_t targets_end = 0;
};

// Whether every byte of the line is printable ASCII (32 to 126), eight bytes at a time: most
// lines are, and then no byte needs a closer look.
bool PlainAscii(std::string_view line) {
  size_t i = 0;
  for (; i + 8 <= line.size(); i += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, line.data() + i, 8);
    // Exact as a whole: a false mark stands only above a true one.
    const uint64_t below_32 = (chunk - Repeated(0x20)) & ~chunk & kHighBits;
    if ((chunk & kHighBits) | below_32 | FirstMarkOfByte(chunk, 127)) return false;
  }
  for (; i < line.size(); ++i)
    if (static_cast<uint8_t>(line[i]) < 32 || static_cast<uint8_t>(line[i]) >= 127) return false;
  return true;
}

// The facts of the machine's reading of a line (sent: the text it reads of it): the first
// keyword not in capitals, and whether its last string is left open.
void ReadTokenFacts(std::string_view sent, const StoredLine& read, LineFacts& facts) {
  for (size_t k = 0; k < read.keywords.size(); ++k) {
    const TextSpan& text = read.keywords[k].text;
    std::string_view written = sent.substr(text.offset, text.length);
    if (std::any_of(written.begin(), written.end(), IsLower)) {
      facts.lower_keyword = read.keywords[k].keyword;
      facts.lower_keyword_text = text;
      break;
    }
  }
  if (!read.strings.empty()) {
    const TextSpan& last = read.strings.back();
    facts.quote_open = last.length < 2 || sent[last.offset + last.length - 1] != '"';
  }
}

// Whether the line's bytes of 0x80 and above are UTF-8, and whether there are any.
void ReadUtf8Facts(std::string_view line, LineFacts& facts) {
  for (size_t i = 0; i < line.size();) {
    if (static_cast<uint8_t>(line[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t character = 0;
    size_t length = DecodeUtf8(line, i, &character);
    if (length == 0) {
      facts.utf8_valid = false;
      return;
    }
    facts.multibyte = true;
    i += length;
  }
}

// The facts of a line's bytes read one way (line: without a byte order mark, its first
// lead bytes blanks; sent: the text the machine reads of it; as_utf8 only for valid UTF-8).
void ReadByteFacts(std::string_view line, std::string_view sent, size_t lead, bool plain,
                   bool as_utf8, const Reading& reading, ByteFacts& facts) {
  // As typed: from its number on; with a charset each code one, read as UTF-8 each character
  // one, else each byte.
  facts.characters = reading.charset != Charset::kNone ? sent.size() - lead
                     : as_utf8 && !plain               ? CharacterCount(line.substr(lead))
                                                       : line.size() - lead;
  for (size_t i = 0; i < line.size() && !plain;) {
    auto code = static_cast<uint8_t>(line[i]);
    if (code < 32 || code == 127) {
      if (facts.control.at == SIZE_MAX) facts.control = {i, 1};
      ++i;
      continue;
    }
    if (code < 128 || !reading.character_notes) {
      ++i;
      continue;
    }
    if (!as_utf8) {
      // Read as PC-1360 codes: a code without a character is worth a note.
      if (facts.without_character.at == SIZE_MAX && !CharacterOfCode(code))
        facts.without_character = {i, 1};
      ++i;
      continue;
    }
    // Read as UTF-8: a character of the table has a code, any other has none.
    char32_t character = 0;
    size_t length = DecodeUtf8(line, i, &character);
    if (std::optional<uint8_t> pc_code = CodeOfCharacter(character)) {
      if (facts.with_code.at == SIZE_MAX) facts.with_code = {i, length, *pc_code};
    } else if (facts.without_code.at == SIZE_MAX) {
      facts.without_code = {i, length};
    }
    i += length;
  }
}

// The facts of a line (line: without a byte order mark; sent and read: what the machine
// reads of it).
void ReadFacts(std::string_view line, std::string_view sent, const StoredLine& read,
               const Reading& reading, LineFacts& facts) {
  facts = LineFacts();
  const bool plain = PlainAscii(line);
  if (!plain) ReadUtf8Facts(line, facts);
  size_t lead = 0;
  while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
  facts.blank = lead == line.size();
  if (facts.blank) return;
  ReadTokenFacts(sent, read, facts);
  ReadByteFacts(line, sent, lead, plain, false, reading, facts.as_codes);
  if (facts.utf8_valid && facts.multibyte)
    ReadByteFacts(line, sent, lead, plain, true, reading, facts.as_utf8);
}

// One line read as the machine reads it, with its facts, on whichever thread: returns the text
// the machine reads of it (in line, or in codes with a charset).
std::string_view ReadLine(std::string_view line, int64_t file_line, const Reading& reading,
                          std::string& codes, StoredLine& read, LineFacts& facts) {
  std::string_view sent = TextToRead(line, file_line, reading.charset, codes);
  ReadStoredLine(sent, read);
  ReadFacts(WithoutByteOrderMark(line, file_line), sent, read, reading, facts);
  return sent;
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

namespace {

// Lines whose reading as the machine reads them (the costly part of the checks) runs on
// another thread: their bytes copied from the reader's buffer, and what the machine makes of
// each.
struct LineBatch {
  // A batch is handed over once it holds this many bytes or lines.
  static constexpr size_t kBytes = 64 * 1024;
  static constexpr size_t kLines = 2048;

  struct Line {
    size_t offset, length;            // in text
    size_t sent_offset, sent_length;  // in sent, with a charset; in text without
    LineEnd end;
    bool cut;
    int64_t file_line;
  };
  std::string text;  // the lines' bytes, one after the other
  std::string sent;  // with a charset, the lines' codes
  std::vector<Line> lines;
  std::vector<LineRead> reads;      // one a line
  std::vector<JumpTarget> targets;  // of all the lines
  std::vector<LineFacts> facts;     // one a line
  StoredLine read;                  // of the line read now, its lists' room kept
  OrderedJobs* jobs = nullptr;      // that reads it, and its ticket there
  uint64_t ticket = 0;

  void Add(std::string_view line, LineEnd end, int64_t file_line, bool cut) {
    lines.push_back({text.size(), line.size(), 0, 0, end, cut, file_line});
    text.append(line);
  }
  std::string_view Text(const Line& line) const {
    return std::string_view(text).substr(line.offset, line.length);
  }
  std::string_view Sent(const Line& line, Charset charset) const {
    return std::string_view(charset == Charset::kNone ? text : sent)
        .substr(line.sent_offset, line.sent_length);
  }
  // On the worker: each line read as the machine reads it, and its facts.
  void Read(const Reading& reading) {
    reads.resize(lines.size());
    facts.resize(lines.size());
    targets.clear();
    sent.clear();
    std::string codes;
    for (size_t i = 0; i < lines.size(); ++i) {
      Line& line = lines[i];
      std::string_view to_read =
          ReadLine(Text(line), line.file_line, reading, codes, read, facts[i]);
      if (reading.charset == Charset::kNone) {
        line.sent_offset = static_cast<size_t>(to_read.data() - text.data());
      } else {
        line.sent_offset = sent.size();
        sent.append(to_read);
      }
      line.sent_length = to_read.size();
      const size_t begin = targets.size();
      AppendLineJumps(read, targets);
      reads[i] = {SummaryOf(read), read.number_text, begin, targets.size()};
    }
  }
  void Clear() {
    text.clear();
    lines.clear();
    jobs = nullptr;
    ticket = 0;
  }
};

// Programs smaller than this are read on one thread: starting others would cost more.
constexpr int64_t kBytesForThreads = 1 << 20;

// How many other threads read the lines of a file of that size: two where the process may use
// three processors or more, else none (threads: as asked, for the tests).
int WorkersFor(int64_t size, int threads) {
  if (threads <= 0) {
    if (size < kBytesForThreads) return 0;
    // One worker beside the caller costs more in handing over than it saves: two, or none.
    static const unsigned usable = UsableProcessors();
    threads = usable >= 3 ? 3 : 1;
  }
  return std::clamp(threads, 1, 3) - 1;
}

}  // namespace

// The jump targets of the line the machine holds for a number, kept until the end of the file
// (only then is it known which targets it will not hold): as many as the held program has.
struct HeldJumps {
  uint32_t number = 0;
  std::string digits;  // the number as the line writes it
  struct Jump {
    uint32_t target;  // above 65,279 for a number too high to be a line
    const Pc1360Keyword* after;
  };
  std::vector<Jump> jumps;  // in the order they stand
  // The first number too high to be a line, as the line writes it (without its blanks and
  // leading zeros): every later one stands after a jump that is already missing.
  std::string too_high;
};

struct ProgramChecks::State {
  StoredProgram program;
  ProgramLines lines;
  Charset charset = Charset::kNone;
  bool character_notes = true;
  // Whether the file holds UTF-8 characters of several bytes and no byte that is no part of
  // one (then its characters are read as UTF-8, else as codes): known at its end.
  bool valid_utf8 = true;
  bool any_multibyte = false;
  // One bit a line number seen, and the file line that first gave it; the entries set, to
  // clear for the next file.
  std::vector<uint64_t> seen = std::vector<uint64_t>((kLineNumbers + 63) / 64);
  LineNumberTable<int64_t> first_line_of;
  std::vector<uint32_t> numbers_set;
  // The jumps of each held line: held_at[number] is its place in held, plus 1.
  LineNumberTable<uint32_t> held_at;
  std::vector<HeldJumps> held;
  int64_t previous_number = -1;
  bool lf_alone = false;
  std::array<NoteList, kKinds> notes;
  // The notes of the kind kRest both ways of reading the file's characters: as codes, and as
  // UTF-8; one of them becomes notes[kRest] at the end.
  std::array<NoteList, 2> rest;

  void StartFile(Charset cable) {
    charset = cable;
    program.StartFile(cable);
    lines.Start();
    valid_utf8 = true;
    any_multibyte = false;
    for (uint32_t number : numbers_set) {
      seen[number / 64] = 0;
      first_line_of[number] = 0;
    }
    numbers_set.clear();
    for (const HeldJumps& line : held) held_at[line.number] = 0;
    held.clear();
    previous_number = -1;
    lf_alone = false;
    notes = {};
    rest = {};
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
  static void AddTo(NoteList& list, int64_t file_line, MakeText&& make_text) {
    ++list.count;
    if (list.kept.size() < kNotesShown) list.kept.push_back({file_line, make_text()});
  }
  template <typename MakeText>
  void Add(Kind kind, int64_t file_line, MakeText&& make_text) {
    if (kind != kRest) {
      AddTo(notes[kind], file_line, make_text);
      return;
    }
    for (NoteList& list : rest) AddTo(list, file_line, make_text);
  }
  // A note of the kind kRest on what the facts of the bytes say: each way of reading the
  // file's characters from its own facts (the same where the line's two ways are).
  template <typename MakeNotes>
  void AddOnBytes(const LineFacts& facts, MakeNotes&& make_notes) {
    if (!facts.multibyte) {
      for (NoteList& list : rest) make_notes(facts.as_codes, list);
      return;
    }
    make_notes(facts.as_codes, rest[0]);
    make_notes(facts.as_utf8, rest[1]);
  }

  // A line read: what the machine will hold, and the notes on it.
  void Apply(std::string_view line, LineEnd end, int64_t file_line, bool cut, std::string_view sent,
             const LineRead& read, std::span<const JumpTarget> targets, const LineFacts& facts);
  // The jumps of the lines the machine holds to lines it does not, one note a line (its first
  // such jump), in file order; and which notes on the bytes stand, now that the file is read.
  void Finish();
  void Check(std::string_view line, LineEnd end, int64_t file_line, bool cut, std::string_view sent,
             const LineRead& read, const LineFacts& facts);
  void KeepJumps(const LineRead& read, std::string_view sent, int64_t file_line,
                 std::span<const JumpTarget> targets);
  // The file's lines, each read as the machine tokenizes it, with its facts, then given to
  // apply(line, end, file_line, cut, sent, read, targets, facts) in file order.
  // for_each_bytes(on_bytes) gives the file's bytes. With workers, the tokenizing runs on that
  // many other threads.
  template <typename ForEachBytes, typename OnRead>
  void ReadLines(ForEachBytes&& for_each_bytes, OnRead&& apply, const Reading& reading,
                 int workers);
  // The checks of a whole file, in one reading of its lines.
  template <typename ForEachBytes>
  void CheckProgram(ForEachBytes&& for_each_bytes, int workers);
  void CheckNumber(uint32_t number, std::string_view digits, int64_t file_line);
  void CheckBytes(std::string_view line, const LineFacts& facts, const LinePrefix& prefix,
                  int64_t file_line);

  StoredLine read_;    // of the line read on this thread, its lists' room kept for the next
  LineFacts facts_;    // and its facts
  std::string codes_;  // that line's codes, with a charset
  std::vector<JumpTarget> jumps_;  // and the numbers in it that name a line
  int threads = 0;                 // 0: as the processors the process may use decide
};

void ProgramChecks::State::Apply(std::string_view line, LineEnd end, int64_t file_line, bool cut,
                                 std::string_view sent, const LineRead& read,
                                 std::span<const JumpTarget> targets, const LineFacts& facts) {
  program.Keep(read.summary, file_line, cut);
  valid_utf8 = valid_utf8 && facts.utf8_valid;
  any_multibyte = any_multibyte || facts.multibyte;
  Check(line, end, file_line, cut, sent, read, facts);
  if (read.summary.number) KeepJumps(read, sent, file_line, targets);
}

void ProgramChecks::State::KeepJumps(const LineRead& read, std::string_view sent, int64_t file_line,
                                     std::span<const JumpTarget> targets) {
  const uint32_t number = *read.summary.number;
  if (number > static_cast<uint32_t>(kHighestLineNumber)) return;
  const int64_t held_line = program.FileLineOf(number);
  if (held_line != file_line && held_line != 0) return;  // the line held before stays
  uint32_t& at = held_at[number];
  if (held_line == 0 || targets.empty()) {
    // Deleted, or held without a jump: nothing to keep for it.
    if (at != 0) held[at - 1].jumps.clear();
    return;
  }
  if (at == 0) {
    held.push_back({number, {}, {}, {}});
    at = static_cast<uint32_t>(held.size());
  }
  HeldJumps& line = held[at - 1];
  line.digits.assign(sent.substr(read.number_text.offset, read.number_text.length));
  line.jumps.clear();
  line.too_high.clear();
  for (const JumpTarget& target : targets) {
    line.jumps.push_back({target.number, target.after});
    if (target.number <= static_cast<uint32_t>(kHighestLineNumber) || !line.too_high.empty())
      continue;
    for (char c : sent.substr(target.text.offset, target.text.length))
      if (c != ' ' && c != '\t' && (c != '0' || !line.too_high.empty())) line.too_high.push_back(c);
  }
}

void ProgramChecks::State::Finish() {
  // The held lines with jumps, in file order.
  std::vector<std::pair<int64_t, const HeldJumps*>> in_order;
  for (const HeldJumps& line : held)
    if (!line.jumps.empty()) in_order.push_back({program.FileLineOf(line.number), &line});
  std::sort(in_order.begin(), in_order.end());
  for (const auto& held_line : in_order) {
    const int64_t file_line = held_line.first;
    const HeldJumps* line = held_line.second;
    for (const HeldJumps::Jump& jump : line->jumps) {
      const bool too_high = jump.target > static_cast<uint32_t>(kHighestLineNumber);
      if (!too_high && program.FileLineOf(jump.target) != 0) continue;
      Add(kJump, file_line, [&] {
        const std::string jump_text =
            LinePrefix{line->digits, true}.Text() + std::string(jump.after->text) + " ";
        if (too_high)
          return jump_text + ShownNumber(line->too_high) + ": there can be no line " +
                 ShownNumber(line->too_high) + ": the PC-1360 takes line numbers 1 to 65279";
        const std::string number = std::to_string(jump.target);
        return jump_text + number + ": there is no line " + number;
      });
      break;  // one note of a kind a line
    }
  }
  notes[kRest] = std::move(rest[valid_utf8 && any_multibyte ? 1 : 0]);
}

void ProgramChecks::State::Check(std::string_view line, LineEnd end, int64_t file_line, bool cut,
                                 std::string_view sent, const LineRead& read,
                                 const LineFacts& facts) {
  const LineSummary& summary = read.summary;
  if (std::string_view text = WithoutByteOrderMark(line, file_line); text.size() != line.size()) {
    Add(kRest, file_line,
        [] { return "the file starts with a byte order mark (" + Shown(kByteOrderMark) + ")"; });
    line = text;
  }
  if (end == LineEnd::kLf && !lf_alone) {
    lf_alone = true;
    Add(kRest, file_line, [] {
      return std::string(
          "lines end in LF alone: the size rule (done:, the log) reads them as one line; the "
          "stored size reads each, as the community tokenizer does (the PC-1360 itself: not "
          "confirmed); brisko makes a CR LF copy");
    });
  }
  if (facts.blank) return;  // an empty line is nothing
  const std::string_view digits = sent.substr(read.number_text.offset, read.number_text.length);
  // What every note on a numbered line starts with, made only for a note.
  const LinePrefix prefix{summary.number ? digits : std::string_view(), summary.number.has_value()};
  if (summary.number) {
    CheckNumber(*summary.number, digits, file_line);
    // The line's length: what the machine stores of it, and what its editor shows.
    if (cut || summary.body_bytes > kStorableLine) {
      Add(kStore, file_line, [&] {
        return prefix.Text() +
               (cut ? "more than " + std::to_string(ProgramLines::kLongestLine)
                    : std::to_string(summary.body_bytes)) +
               " bytes: the PC-1360 cannot store more than " + std::to_string(kStorableLine) +
               (line.size() > kTextLineLimit
                    ? " (kolvar counts the first " + std::to_string(kTextLineLimit) + ")"
                    : "");
      });
    } else {
      AddOnBytes(facts, [&](const ByteFacts& bytes, NoteList& list) {
        if (bytes.characters <= kEditableLine) return;
        AddTo(list, file_line, [&] {
          return prefix.Text() + std::to_string(bytes.characters) +
                 " characters: the PC-1360 cannot edit a line of more than 80";
        });
      });
    }
  } else {
    Add(kNoNumber, file_line,
        [] { return std::string("no line number: the PC-1360 stores only numbered lines"); });
  }
  if (facts.lower_keyword) {
    const TextSpan& written = facts.lower_keyword_text;
    Add(kRest, file_line, [&] {
      return prefix.Text() + std::string(sent.substr(written.offset, written.length)) +
             ": not counted as a keyword by the size rule; the PC-1360 is believed to take it "
             "as " +
             std::string(facts.lower_keyword->text) + " (not confirmed)";
    });
  }
  if (facts.quote_open)
    Add(kRest, file_line, [&] { return prefix.Text() + "a double quote is not closed"; });
  CheckBytes(line, facts, prefix, file_line);
}

void ProgramChecks::State::CheckNumber(uint32_t number, std::string_view digits,
                                       int64_t file_line) {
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

// The notes on the line's bytes, each at the first byte of its kind, in the order they stand.
void ProgramChecks::State::CheckBytes(std::string_view line, const LineFacts& facts,
                                      const LinePrefix& prefix, int64_t file_line) {
  AddOnBytes(facts, [&](const ByteFacts& bytes_facts, NoteList& list) {
    using Byte = ByteFacts::Byte;
    const Byte* bytes[] = {&bytes_facts.control, &bytes_facts.without_character,
                           &bytes_facts.with_code, &bytes_facts.without_code};
    if (std::all_of(std::begin(bytes), std::end(bytes),
                    [](const Byte* byte) { return byte->at == SIZE_MAX; }))
      return;
    std::sort(std::begin(bytes), std::end(bytes),
              [](const Byte* a, const Byte* b) { return a->at < b->at; });
    for (const Byte* byte : bytes) {
      if (byte->at == SIZE_MAX) break;
      std::string_view shown = line.substr(byte->at, byte->length);
      AddTo(list, file_line, [&] {
        if (byte == &bytes_facts.control) return prefix.Text() + "control byte " + Shown(shown);
        if (byte == &bytes_facts.without_character)
          return prefix.Text() + "byte " + Shown(shown) + " is a PC-1360 code without a character";
        if (byte == &bytes_facts.with_code)
          return prefix.Text() + Shown(shown) + " is &" + HexDigits(byte->code) +
                 " on the PC-1360; charset=utf8 in varnel.ini sends it so";
        return prefix.Text() + Shown(shown) + " has no PC-1360 code";
      });
    }
  });
}

ProgramChecks::ProgramChecks() : state_(std::make_unique<State>()) {}
ProgramChecks::~ProgramChecks() = default;

void ProgramChecks::SetCharacterNotes(bool on) {
  state_->character_notes = on;
}

void ProgramChecks::SetThreads(int threads) {
  state_->threads = threads;
}

template <typename ForEachBytes, typename OnRead>
void ProgramChecks::State::ReadLines(ForEachBytes&& for_each_bytes, OnRead&& apply,
                                     const Reading& reading, int workers) {
  lines.Start();
  if (workers == 0) {
    auto on_line = [&](std::string_view line, LineEnd end, int64_t file_line, bool cut) {
      std::string_view sent = ReadLine(line, file_line, reading, codes_, read_, facts_);
      jumps_.clear();
      AppendLineJumps(read_, jumps_);
      const LineRead read{SummaryOf(read_), read_.number_text, 0, jumps_.size()};
      apply(line, end, file_line, cut, sent, read, std::span<const JumpTarget>(jumps_), facts_);
    };
    for_each_bytes([&](std::string_view bytes) { lines.Feed(bytes, on_line); });
    lines.Finish(on_line);
    return;
  }
  // A ring of batches: one filled here while the others are read on the workers, each applied
  // in file order once it is read. The jobs go first when the pass unwinds (a stop, a read
  // that fails): the batches they read outlive them.
  constexpr size_t kBatches = 6;
  std::array<LineBatch, kBatches> batches;
  std::array<OrderedJobs, 2> jobs;
  size_t filling = 0, oldest = 0, in_flight = 0;
  uint64_t handed = 0;
  const Reading copy = reading;  // for the workers, whatever the caller's becomes
  auto apply_oldest = [&] {
    LineBatch& batch = batches[oldest];
    if (batch.jobs) batch.jobs->WaitFor(batch.ticket);
    for (size_t i = 0; i < batch.lines.size(); ++i) {
      const LineBatch::Line& line = batch.lines[i];
      const LineRead& read = batch.reads[i];
      apply(batch.Text(line), line.end, line.file_line, line.cut, batch.Sent(line, copy.charset),
            read,
            std::span<const JumpTarget>(batch.targets)
                .subspan(read.targets_begin, read.targets_end - read.targets_begin),
            batch.facts[i]);
    }
    batch.Clear();
    oldest = (oldest + 1) % kBatches;
    --in_flight;
  };
  auto hand_over = [&] {
    LineBatch& batch = batches[filling];
    const LineBatch& older = batches[oldest];
    if (in_flight > 0 && older.jobs && !older.jobs->Done(older.ticket)) {
      // The workers are behind: this thread reads this batch itself rather than wait later.
      batch.Read(copy);
    } else {
      OrderedJobs& worker = jobs[handed++ % static_cast<uint64_t>(workers)];
      batch.jobs = &worker;
      batch.ticket = worker.Add([&batch, copy] { batch.Read(copy); });
    }
    filling = (filling + 1) % kBatches;
    if (++in_flight == kBatches) apply_oldest();  // the next to fill is the oldest
  };
  auto on_line = [&](std::string_view line, LineEnd end, int64_t file_line, bool cut) {
    LineBatch& batch = batches[filling];
    batch.Add(line, end, file_line, cut);
    if (batch.text.size() >= LineBatch::kBytes || batch.lines.size() >= LineBatch::kLines)
      hand_over();
  };
  for_each_bytes([&](std::string_view bytes) { lines.Feed(bytes, on_line); });
  lines.Finish(on_line);
  if (!batches[filling].lines.empty()) hand_over();
  while (in_flight > 0) apply_oldest();
}

template <typename ForEachBytes>
void ProgramChecks::State::CheckProgram(ForEachBytes&& for_each_bytes, int workers) {
  const Reading reading{charset, character_notes};
  auto apply = [this](std::string_view line, LineEnd end, int64_t file_line, bool cut,
                      std::string_view sent, const LineRead& read,
                      std::span<const JumpTarget> targets, const LineFacts& facts) {
    Apply(line, end, file_line, cut, sent, read, targets, facts);
  };
  ReadLines(for_each_bytes, apply, reading, workers);
  Finish();
}

void ProgramChecks::CheckFile(TextReader& file, Charset charset) {
  State& s = *state_;
  s.StartFile(charset);
  const int workers = WorkersFor(file.SizeAtOpen(), s.threads);
  s.CheckProgram(
      [&file](auto&& on_bytes) {
        file.Rewind();
        file.ForEachBlock(on_bytes);
      },
      workers);
}

void ProgramChecks::CheckText(std::string_view text, Charset charset) {
  State& s = *state_;
  s.StartFile(charset);
  const int workers = WorkersFor(static_cast<int64_t>(text.size()), s.threads);
  s.CheckProgram([text](auto&& on_bytes) { on_bytes(text); }, workers);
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
