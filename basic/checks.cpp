// The rules of the checks before the cable, in this order: the kinds of notes; the facts of a
// line (its bytes, both ways of reading the file's characters, and the machine's reading of
// it), found on whichever thread reads the line; the state of one file's checks (what the
// machine holds, the held lines' jumps, the notes of each line, and at the end the jumps to
// missing lines); and the public calls, which read the lines through basic/line_pipeline.hpp.
#include "basic/checks.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <span>

#include "base/bytes.hpp"
#include "basic/byte_marks.hpp"
#include "basic/line_number_table.hpp"
#include "basic/line_pipeline.hpp"
#include "basic/line_reading.hpp"
#include "basic/program_lines.hpp"
#include "basic/stored_line.hpp"
#include "basic/stored_program.hpp"
#include "basic/typed_line.hpp"
#include "common/shown_text.hpp"

namespace pc::basic {
namespace {

// The kinds of notes, the most serious first: the notes shown are taken in this order.
enum Kind : uint8_t {
  kAgain,     // a line number given again
  kOrder,     // lower than the one before
  kRange,     // 0 or above the highest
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
using NoteList = CappedList<Note>;  // the first notes of one kind, in file order

bool IsLower(char c) {
  return c >= 'a' && c <= 'z';
}

// The facts of a line's bytes under one way of reading the file's characters: as the
// machine's codes, or as UTF-8 characters.
struct ByteFacts {
  size_t characters = 0;  // as typed, from the number on
  // The first byte of each kind worth a note, in the line without a byte order mark.
  struct Byte {
    size_t at = SIZE_MAX;
    size_t length = 0;
    uint8_t code = 0;  // a UTF-8 character's code on the machine
  };
  Byte control, without_character, with_code, without_code;
  bool AnyByte() const {
    return (control.at & without_character.at & with_code.at & without_code.at) != SIZE_MAX;
  }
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
  const Keyword* lower_keyword = nullptr;
  TextSpan lower_keyword_text;
  bool quote_open = false;
  // The first keyword of the model its programs come from (the PC-1360) that this model
  // lacks, and where it stands.
  const Keyword* foreign_keyword = nullptr;
  TextSpan foreign_keyword_text;
  // Its remark: none, one that starts its statement, or one after something of it (THEN);
  // and the body's bytes before it.
  enum class Remark : uint8_t { kNone, kStartsStatement, kInStatement } remark = Remark::kNone;
  bool jumps_anywhere = false;  // a jump whose target the text does not give
  uint32_t remark_body_before = 0;
  ByteFacts as_codes, as_utf8;
  // Whether either way of reading the characters gives some byte worth a note, or a line of
  // more characters than the width.
  bool AnyByte() const { return as_codes.AnyByte() || (multibyte && as_utf8.AnyByte()); }
  bool Wider(size_t width) const {
    return as_codes.characters > width || (multibyte && as_utf8.characters > width);
  }
};

// How the lines of the file are read.
struct Reading {
  const Machine* machine = nullptr;
  Charset charset = Charset::kNone;
  bool character_notes = true;
};

// "line 10: " before every note on a numbered line, nothing for a line without a number:
// made only for a note that is kept.
struct LinePrefix {
  std::string_view digits;
  bool numbered;
  std::string Text() const { return numbered ? LineNumberPrefix(digits) : std::string(); }
};

// What a thread keeps from line to line while it reads them.
struct LineScratch {
  std::string codes;  // a line's codes, with a charset
  ReadingRoom room;   // the tokenizer's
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

// The facts of the machine's reading of a line (sent: the text it reads of it), taken as the
// tokenizer reads it (basic/line_reading.hpp): the first keyword not in capitals, whether its
// last string is left open, and the numbers that name one line (appended to jumps).
struct TokenFacts {
  std::string_view sent;
  LineFacts& facts;
  std::vector<JumpTarget>& jumps;
  std::optional<TextSpan> last_string = std::nullopt;

  void Keyword(const KeywordInLine& keyword) {
    if (facts.lower_keyword) return;
    std::string_view written = keyword.text.Of(sent);
    if (std::any_of(written.begin(), written.end(), IsLower)) {
      facts.lower_keyword = keyword.keyword;
      facts.lower_keyword_text = keyword.text;
    }
  }
  void String(TextSpan string) { last_string = string; }
  void Target(const JumpTarget& target) {
    if (target.role == TargetRole::kLine) jumps.push_back(target);
  }
  void Site(const NumberSite& site, const KeywordInLine& keyword) {
    facts.jumps_anywhere = facts.jumps_anywhere || JumpsAnywhere(site, keyword);
  }
  void Statement(TextSpan) {}
  void Remark(const RemarkAt& remark) {
    facts.remark = remark.starts_statement ? LineFacts::Remark::kStartsStatement
                                           : LineFacts::Remark::kInStatement;
    facts.remark_body_before = static_cast<uint32_t>(remark.body_before);
  }
  // Once the line is read.
  void Finish() {
    if (last_string)
      facts.quote_open = last_string->length < 2 || sent[last_string->End() - 1] != '"';
  }
};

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

// The facts of a line's bytes read one way (line: without a byte order mark; sent: the text
// the machine reads of it; as_utf8 only for valid UTF-8).
void ReadByteFacts(std::string_view line, std::string_view sent, bool plain, bool as_utf8,
                   const Reading& reading, ByteFacts& facts) {
  facts.characters = TypedWidth(line, sent, UnitsOf(reading.charset, as_utf8 && !plain));
  const CharacterTable& characters = reading.machine->Characters();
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
      // Read as the machine's codes: a code without a character is worth a note.
      if (facts.without_character.at == SIZE_MAX && !characters.CharacterOfCode(code))
        facts.without_character = {i, 1};
      ++i;
      continue;
    }
    // Read as UTF-8: a character of the table has a code, any other has none.
    char32_t character = 0;
    size_t length = DecodeUtf8(line, i, &character);
    if (std::optional<uint8_t> machine_code = characters.CodeOfCharacter(character)) {
      if (facts.with_code.at == SIZE_MAX) facts.with_code = {i, length, *machine_code};
    } else if (facts.without_code.at == SIZE_MAX) {
      facts.without_code = {i, length};
    }
    i += length;
  }
}

// The facts of a line's bytes (line: without a byte order mark; sent: what the machine reads
// of it), beside the token facts its reading found.
void ReadFacts(std::string_view line, std::string_view sent, const Reading& reading,
               LineFacts& facts) {
  const bool plain = PlainAscii(line);
  if (!plain) ReadUtf8Facts(line, facts);
  facts.blank = std::all_of(line.begin(), line.end(), IsLineBlank);
  if (facts.blank) return;
  ReadByteFacts(line, sent, plain, false, reading, facts.as_codes);
  if (facts.utf8_valid && facts.multibyte)
    ReadByteFacts(line, sent, plain, true, reading, facts.as_utf8);
}

// The first keyword of the model that programs come from (Machine::PortedFrom) which the
// machine lacks, as that model reads the line.
struct ForeignKeywords {
  const Machine& machine;
  LineFacts& facts;

  void Keyword(const KeywordInLine& keyword) {
    if (!facts.foreign_keyword && machine.Lacks(*keyword.keyword)) {
      facts.foreign_keyword = keyword.keyword;
      facts.foreign_keyword_text = keyword.text;
    }
  }
  void String(TextSpan) {}
  void Target(const JumpTarget&) {}
  void Site(const NumberSite&, const KeywordInLine&) {}
  void Statement(TextSpan) {}
  void Remark(const RemarkAt&) {}
};

// One line read as the machine reads it, with its facts and its numbers that name a line
// (appended to jumps), on whichever thread: returns the text the machine reads of it (in
// line, or in the scratch's codes with a charset).
std::string_view ReadCheckedLine(std::string_view line, int64_t file_line, const Reading& reading,
                                 LineFacts& facts, std::vector<JumpTarget>& jumps,
                                 LineSummary& summary, TextSpan& number_text,
                                 LineScratch& scratch) {
  const Machine& machine = *reading.machine;
  std::string_view sent = TextToRead(line, file_line, reading.charset, machine, scratch.codes);
  static const LineFacts kNoFacts;
  facts = kNoFacts;
  const size_t first_jump = jumps.size();
  TokenFacts token_facts{sent, facts, jumps};
  const LineHead head = ReadLinePieces(sent, machine, token_facts, scratch.room);
  token_facts.Finish();
  if (const Machine* ported_from = machine.PortedFrom()) {
    ForeignKeywords foreign{machine, facts};
    ReadLinePieces(sent, *ported_from, foreign, scratch.room);
  }
  // In the order they stand (a list's numbers come at its end).
  auto by_place = [](const JumpTarget& a, const JumpTarget& b) {
    return a.text.offset < b.text.offset;
  };
  if (!std::is_sorted(jumps.begin() + first_jump, jumps.end(), by_place))
    std::sort(jumps.begin() + first_jump, jumps.end(), by_place);
  ReadFacts(WithoutByteOrderMark(line, file_line), sent, reading, facts);
  summary = head.summary;
  number_text = head.number_text;
  return sent;
}

}  // namespace

// The numbers that name a line in the line the machine holds for a number, kept until the end
// of the file (only then is it known which lines it will not hold): as many as the held
// program has.
struct HeldJumps {
  uint32_t number = 0;
  std::string digits;  // the number as the line writes it
  struct Jump {
    uint32_t target;  // above the highest line number for one too high to be a line
    const Keyword* after;
  };
  std::vector<Jump> jumps;  // in the order they stand
  // The first number too high to be a line, as the line writes it (without its blanks and
  // leading zeros): every later one stands after a jump that is already missing.
  std::string too_high;
};

struct ProgramChecks::State {
  explicit State(const Machine& model)
      : machine(model),
        program(model),
        seen((model.Limits().highest_number + size_t{64}) / 64),
        first_line_of(model),
        held_at(model),
        remarkless(model),
        named(seen.size()),
        coded(seen.size()),
        differs(seen.size()) {}

  const Machine& machine;
  StoredProgram program;
  ProgramLines lines;
  Charset charset = Charset::kNone;
  bool character_notes = true;
  unsigned processors = 1;
  int threads = 0;  // exactly so many, or 0: as the program's size and the processors decide
  // Whether the file holds UTF-8 characters of several bytes and no byte that is no part of
  // one (then its characters are read as UTF-8, else as codes): known at its end.
  bool valid_utf8 = true;
  bool any_multibyte = false;
  // One bit a line number seen, and the file line that first gave it; the entries set, to
  // clear for the next file.
  std::vector<uint64_t> seen;
  LineNumberTable<int64_t> first_line_of;
  std::vector<uint32_t> numbers_set;
  // The jumps of each held line: held_at[number] is its place in held, plus 1.
  LineNumberTable<uint32_t> held_at;
  std::vector<HeldJumps> held;
  int64_t previous_number = -1;
  bool lf_alone = false;
  bool keep_lines = false;
  std::map<uint32_t, HeldLine> held_lines;
  // What the machine would store of the file without its remarks (DropRemarks): the line it
  // would hold of each number where that is not the program's (a line cut before its remark,
  // or another line kept), the numbers a target names, whether a jump may land anywhere, and
  // the lines that are only a remark and go whole unless a jump may need them. A file without
  // remarks costs nothing here but two bits a line.
  struct SentLine {
    size_t body = 0;
    int64_t file_line = 0;  // 0: none held
    bool operator==(const SentLine&) const = default;
  };
  LineNumberTable<SentLine> remarkless;         // where differs has the number's bit
  std::vector<uint64_t> named, coded, differs;  // coded: a line more than a remark came
  std::vector<uint32_t> numbers_named, numbers_coded, numbers_differ;
  SentLine WithoutRemarksOf(uint32_t number) const {
    return Bit(differs, number) ? remarkless[number] : HeldOf(number);
  }
  bool any_jumps_anywhere = false;
  std::vector<std::pair<uint32_t, int64_t>> remark_lines;  // number, file line
  int64_t remarkless_bytes = 0;
  std::array<NoteList, kKinds> notes;
  // The notes of the kind kRest both ways of reading the file's characters: as codes, and as
  // UTF-8; one of them becomes notes[kRest] at the end.
  std::array<NoteList, 2> rest;

  void StartFile(Charset cable) {
    charset = cable;
    program.StartFile(cable);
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
    held_lines.clear();
    for (uint32_t number : numbers_differ) differs[number / 64] = 0;
    numbers_differ.clear();
    for (uint32_t number : numbers_named) named[number / 64] = 0;
    numbers_named.clear();
    for (uint32_t number : numbers_coded) coded[number / 64] = 0;
    numbers_coded.clear();
    any_jumps_anywhere = false;
    remark_lines.clear();
    remarkless_bytes = 0;
    notes = {};
    rest = {};
  }

  static bool Bit(const std::vector<uint64_t>& bits, uint32_t n) {
    return (bits[n / 64] >> (n % 64)) & 1;
  }

  // The text is made only for a note that is kept.
  template <typename MakeText>
  static void AddTo(NoteList& list, int64_t file_line, MakeText&& make_text) {
    list.Add([&] { return Note{file_line, make_text()}; });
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

  // The checks of a whole file, in one reading of its lines (feed gives its bytes).
  template <typename Feed>
  void CheckProgram(Feed&& feed, int64_t size);
  // A line read: what the machine will hold, and the notes on it.
  void Apply(const ReadLine<LineFacts>& line);
  void Check(const ReadLine<LineFacts>& line);
  void KeepJumps(const ReadLine<LineFacts>& line);
  void KeepLine(const ReadLine<LineFacts>& line);
  // The line as remarks=drop sends it, into remarkless where it makes a difference; before
  // program keeps the line.
  void KeepWithoutRemark(const ReadLine<LineFacts>& line);
  SentLine HeldOf(uint32_t number) const {
    return {program.BodyOf(number), program.FileLineOf(number)};
  }
  static void Mark(std::vector<uint64_t>& bits, std::vector<uint32_t>& set, uint32_t n) {
    if (Bit(bits, n)) return;
    bits[n / 64] |= uint64_t{1} << (n % 64);
    set.push_back(n);
  }
  // kolvar's note on the line's first keyword not in capitals.
  std::string LowerKeywordNote(const ReadLine<LineFacts>& read, const LinePrefix& prefix) const;
  // The jumps of the lines the machine holds to lines it does not, one note a line (its first
  // such jump), in file order; and which notes on the bytes stand, now that the file is read.
  void Finish();
  void CheckNumber(uint32_t number, std::string_view digits, int64_t file_line);
  void CheckBytes(std::string_view line, const LineFacts& facts, const LinePrefix& prefix,
                  int64_t file_line);
};

template <typename Feed>
void ProgramChecks::State::CheckProgram(Feed&& feed, int64_t size) {
  // What a code is on a model whose codes are not known, nothing says.
  const Reading reading{&machine, charset, character_notes && machine.CharactersKnown()};
  auto read = [&reading](std::string_view line, int64_t file_line, LineFacts& facts,
                         std::vector<JumpTarget>& jumps, LineSummary& summary,
                         TextSpan& number_text, LineScratch& scratch) {
    return ReadCheckedLine(line, file_line, reading, facts, jumps, summary, number_text, scratch);
  };
  const int workers =
      threads > 0 ? std::clamp(threads, 1, 3) - 1 : LineWorkersFor(size, processors);
  ReadLinesInOrder<LineFacts, LineScratch>(
      lines, feed, read, [this](const ReadLine<LineFacts>& line) { Apply(line); }, workers);
  Finish();
}

void ProgramChecks::State::Apply(const ReadLine<LineFacts>& line) {
  KeepWithoutRemark(line);
  program.Keep(line.summary, line.file_line, line.cut);
  valid_utf8 = valid_utf8 && line.facts.utf8_valid;
  any_multibyte = any_multibyte || line.facts.multibyte;
  Check(line);
  if (line.summary.number) KeepJumps(line);
  if (keep_lines && line.summary.number) KeepLine(line);
}

void ProgramChecks::State::KeepWithoutRemark(const ReadLine<LineFacts>& line) {
  const uint32_t highest = machine.Limits().highest_number;
  for (const JumpTarget& target : line.jumps)
    if (target.number <= highest) Mark(named, numbers_named, target.number);
  any_jumps_anywhere = any_jumps_anywhere || line.facts.jumps_anywhere;
  const std::optional<uint32_t>& number = line.summary.number;
  const bool numbered = number && *number >= 1 && *number <= highest;
  if (!numbered) return;  // the machine holds nothing of it either way
  const LineFacts& facts = line.facts;
  if (facts.remark == LineFacts::Remark::kNone) {
    Mark(coded, numbers_coded, *number);
    if (!Bit(differs, *number)) return;  // held alike, and stays so
  }
  // As DropRemarks cuts the line: before the colon of a remark that starts its statement, or
  // after REM; a line that is only a remark is its number and REM until the file's end tells
  // whether it goes whole.
  LineSummary sent = line.summary;
  if (facts.remark != LineFacts::Remark::kNone) {
    const bool starts_statement = facts.remark == LineFacts::Remark::kStartsStatement;
    const bool alone = starts_statement && facts.remark_body_before <= 1;
    if (alone && !Bit(coded, *number)) remark_lines.push_back({*number, line.file_line});
    if (!alone) Mark(coded, numbers_coded, *number);
    sent.body_bytes = alone              ? machine.KeywordBytes()
                      : starts_statement ? facts.remark_body_before - 1
                                         : facts.remark_body_before + machine.KeywordBytes();
    sent.stored = sent.body_bytes <= machine.Limits().body_bytes;
  }
  // The line held after this one, as StoredProgram keeps a line: without the remarks, and in
  // the program (as program.Keep will make it).
  auto after = [&line](const SentLine& before, const LineSummary& summary) {
    switch (EffectOf(summary, line.cut)) {
      case LineEffect::kTakesPlace:
        return SentLine{summary.body_bytes, line.file_line};
      case LineEffect::kDeletes:
        return SentLine{};
      case LineEffect::kLeaves:
        break;
    }
    return before;
  };
  const SentLine without = after(WithoutRemarksOf(*number), sent);
  const SentLine program_held = after(HeldOf(*number), line.summary);
  if (without == program_held) {
    differs[*number / 64] &= ~(uint64_t{1} << (*number % 64));  // held alike again
    return;
  }
  remarkless[*number] = without;
  Mark(differs, numbers_differ, *number);
}

void ProgramChecks::State::KeepLine(const ReadLine<LineFacts>& line) {
  const uint32_t number = *line.summary.number;
  if (number > machine.Limits().highest_number) return;
  const int64_t held_line = program.FileLineOf(number);
  if (held_line == 0) {
    held_lines.erase(number);  // deleted by a number alone, or never held
    return;
  }
  if (held_line != line.file_line) return;  // the line held before stays
  HeldLine& kept = held_lines[number];
  kept.number = number;
  kept.file_line = line.file_line;
  kept.stored = StoredBytesOf(line.sent, machine);
  kept.text.assign(WithoutByteOrderMark(line.line, line.file_line));
  kept.lower_keyword_note.clear();
  if (line.facts.lower_keyword)
    kept.lower_keyword_note =
        LowerKeywordNote(line, LinePrefix{line.number_text.Of(line.sent), true});
}

std::string ProgramChecks::State::LowerKeywordNote(const ReadLine<LineFacts>& read,
                                                   const LinePrefix& prefix) const {
  const LineFacts& facts = read.facts;
  return prefix.Text() + std::string(facts.lower_keyword_text.Of(read.sent)) +
         ": not counted as a keyword by the size rule; " + machine.TheName() +
         " is believed to take it as " + std::string(facts.lower_keyword->text) +
         " (not confirmed)";
}

void ProgramChecks::State::KeepJumps(const ReadLine<LineFacts>& line) {
  const uint32_t number = *line.summary.number;
  const uint32_t highest = machine.Limits().highest_number;
  if (number > highest) return;
  const int64_t held_line = program.FileLineOf(number);
  if (held_line != line.file_line && held_line != 0) return;  // the line held before stays
  uint32_t& at = held_at[number];
  if (held_line == 0 || line.jumps.empty()) {
    // Deleted, or held without a jump: nothing to keep for it.
    if (at != 0) held[at - 1].jumps.clear();
    return;
  }
  if (at == 0) {
    held.push_back({number, {}, {}, {}});
    at = static_cast<uint32_t>(held.size());
  }
  HeldJumps& kept = held[at - 1];
  kept.digits.assign(line.number_text.Of(line.sent));
  kept.jumps.clear();
  kept.too_high.clear();
  for (const JumpTarget& target : line.jumps) {
    kept.jumps.push_back({target.number, target.after});
    if (target.number <= highest || !kept.too_high.empty()) continue;
    for (char c : target.text.Of(line.sent))
      if (!IsLineBlank(c) && (c != '0' || !kept.too_high.empty())) kept.too_high.push_back(c);
  }
}

void ProgramChecks::State::Finish() {
  const uint32_t highest = machine.Limits().highest_number;
  // The lines that are only a remark go whole where no jump may need them; one that a later
  // line of its number replaced is gone already.
  auto size = [](const SentLine& line) {
    return line.file_line != 0 ? static_cast<int64_t>(line.body) + 4 : 0;
  };
  remarkless_bytes = program.Bytes();
  if (!any_jumps_anywhere) {
    for (const auto& [number, file_line] : remark_lines)
      if (!Bit(named, number) && WithoutRemarksOf(number).file_line == file_line)
        remarkless_bytes -= static_cast<int64_t>(machine.KeywordBytes()) + 4;
  }
  // Each number that differs once (a number may be listed more than once: its bit is
  // cleared as it is counted; the next file clears them anyway).
  for (uint32_t number : numbers_differ) {
    if (!Bit(differs, number)) continue;
    remarkless_bytes += size(remarkless[number]) - size(HeldOf(number));
    differs[number / 64] &= ~(uint64_t{1} << (number % 64));
  }
  // The held lines with jumps, in file order.
  std::vector<std::pair<int64_t, const HeldJumps*>> in_order;
  for (const HeldJumps& line : held)
    if (!line.jumps.empty()) in_order.push_back({program.FileLineOf(line.number), &line});
  std::sort(in_order.begin(), in_order.end());
  for (const auto& held_line : in_order) {
    const int64_t file_line = held_line.first;
    const HeldJumps* line = held_line.second;
    for (const HeldJumps::Jump& jump : line->jumps) {
      const bool too_high = jump.target > highest;
      if (!too_high && program.FileLineOf(jump.target) != 0) continue;
      Add(kJump, file_line, [&] {
        const std::string jump_text =
            LineNumberPrefix(line->digits) + std::string(jump.after->text) + " ";
        if (too_high)
          return jump_text + ShownNumber(line->too_high) + ": there can be no line " +
                 ShownNumber(line->too_high) + ": " + machine.TheName() +
                 " takes line numbers 1 to " + std::to_string(highest);
        const std::string number = std::to_string(jump.target);
        return jump_text + number + ": there is no line " + number;
      });
      break;  // one note of a kind a line
    }
  }
  notes[kRest] = std::move(rest[valid_utf8 && any_multibyte ? 1 : 0]);
}

void ProgramChecks::State::Check(const ReadLine<LineFacts>& read) {
  const LineSummary& summary = read.summary;
  const LineFacts& facts = read.facts;
  const int64_t file_line = read.file_line;
  std::string_view line = read.line;
  if (std::string_view text = WithoutByteOrderMark(line, file_line); text.size() != line.size()) {
    Add(kRest, file_line, [] {
      return "the file starts with a byte order mark (" + ShownBytes(kByteOrderMark) + ")";
    });
    line = text;
  }
  if (read.end == LineEnd::kLf && !lf_alone) {
    lf_alone = true;
    Add(kRest, file_line, [&] {
      return "lines end in LF alone: the size rule (done:, the log) reads them as one line; the "
             "stored size reads each, as the community tokenizer does (" +
             machine.TheName() + " itself: not confirmed); brisko makes a CR LF copy";
    });
  }
  if (facts.blank) return;  // an empty line is nothing
  const LineLimits& limits = machine.Limits();
  const std::string_view digits = read.number_text.Of(read.sent);
  // What every note on a numbered line starts with.
  const LinePrefix prefix{digits, summary.number.has_value()};
  if (summary.number) {
    CheckNumber(*summary.number, digits, file_line);
    // The line's length: what the machine stores of it, and what its editor shows.
    if (read.cut || summary.body_bytes > limits.body_bytes) {
      Add(kStore, file_line, [&] {
        return prefix.Text() +
               (read.cut ? "more than " + std::to_string(ProgramLines::kLongestLine)
                         : std::to_string(summary.body_bytes)) +
               " bytes: " + machine.TheName() + " cannot store more than " +
               std::to_string(limits.body_bytes) +
               (line.size() > kTextLineLimit
                    ? " (kolvar counts the first " + std::to_string(kTextLineLimit) + ")"
                    : "");
      });
    } else if (limits.edit_width && facts.Wider(*limits.edit_width)) {
      const size_t width = *limits.edit_width;  // none: not known, and nothing said
      AddOnBytes(facts, [&](const ByteFacts& bytes, NoteList& list) {
        if (bytes.characters <= width) return;
        AddTo(list, file_line, [&] {
          return prefix.Text() + std::to_string(bytes.characters) +
                 " characters: " + machine.TheName() + " cannot edit a line of more than " +
                 std::to_string(width);
        });
      });
    }
  } else {
    Add(kNoNumber, file_line,
        [&] { return "no line number: " + machine.TheName() + " stores only numbered lines"; });
  }
  if (facts.lower_keyword) Add(kRest, file_line, [&] { return LowerKeywordNote(read, prefix); });
  if (facts.foreign_keyword) {
    Add(kRest, file_line, [&] {
      const std::string written(facts.foreign_keyword_text.Of(read.sent));
      const std::string reading = ReadingOfWord(written, machine);
      return prefix.Text() + written + ": no keyword of " + machine.TheName() +
             ", which is believed to read " + (reading.empty() ? "it as letters" : reading) +
             " (not confirmed)";
    });
  }
  if (facts.quote_open)
    Add(kRest, file_line, [&] { return prefix.Text() + "a double quote is not closed"; });
  if (facts.AnyByte()) CheckBytes(line, facts, prefix, file_line);
}

void ProgramChecks::State::CheckNumber(uint32_t number, std::string_view digits,
                                       int64_t file_line) {
  const uint32_t highest = machine.Limits().highest_number;
  if (number < 1 || number > highest) {
    Add(kRange, file_line, [&] {
      return LineNumberPrefix(digits) + machine.TheName() + " takes line numbers 1 to " +
             std::to_string(highest);
    });
    return;
  }
  if (Bit(seen, number)) {
    Add(kAgain, file_line, [&] {
      return "line " + ShownNumber(digits) + " again (first at " +
             std::to_string(first_line_of[number]) + "): typed, the second replaces the first";
    });
  } else {
    Mark(seen, numbers_set, number);
    first_line_of[number] = file_line;
    if (previous_number > static_cast<int64_t>(number))
      Add(kOrder, file_line, [&] {
        return "line " + ShownNumber(digits) + " after line " + std::to_string(previous_number) +
               ": " + machine.TheName() + " keeps lines in the order of their numbers";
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
    if (!bytes_facts.AnyByte()) return;
    std::sort(std::begin(bytes), std::end(bytes),
              [](const Byte* a, const Byte* b) { return a->at < b->at; });
    for (const Byte* byte : bytes) {
      if (byte->at == SIZE_MAX) break;
      std::string_view shown = line.substr(byte->at, byte->length);
      AddTo(list, file_line, [&] {
        if (byte == &bytes_facts.control)
          return prefix.Text() + "control byte " + ShownBytes(shown);
        if (byte == &bytes_facts.without_character)
          return prefix.Text() + "byte " + ShownBytes(shown) + " is a " +
                 std::string(machine.Name()) + " code without a character";
        if (byte == &bytes_facts.with_code)
          return prefix.Text() + ShownBytes(shown) + " is &" + HexDigits(byte->code) + " on " +
                 machine.TheName() + "; charset=utf8 in varnel.ini sends it so";
        return prefix.Text() + ShownBytes(shown) + " has no " + std::string(machine.Name()) +
               " code";
      });
    }
  });
}

ProgramChecks::ProgramChecks(const Machine& machine) : state_(std::make_unique<State>(machine)) {}
ProgramChecks::~ProgramChecks() = default;

void ProgramChecks::SetCharacterNotes(bool on) {
  state_->character_notes = on;
}

void ProgramChecks::SetProcessors(unsigned processors) {
  state_->processors = processors;
}

void ProgramChecks::SetThreads(int threads) {
  state_->threads = threads;
}

void ProgramChecks::CheckFile(TextReader& file, Charset charset) {
  State& s = *state_;
  s.StartFile(charset);
  s.CheckProgram(
      [&file](auto&& on_bytes) {
        file.Rewind();
        file.ForEachBlock(on_bytes);
      },
      file.SizeAtOpen());
}

void ProgramChecks::CheckText(std::string_view text, Charset charset) {
  State& s = *state_;
  s.StartFile(charset);
  s.CheckProgram([text](auto&& on_bytes) { on_bytes(text); }, static_cast<int64_t>(text.size()));
}

int64_t ProgramChecks::StoredBytes() const {
  return state_->program.Bytes();
}

int64_t ProgramChecks::StoredBytesWithoutRemarks() const {
  return state_->remarkless_bytes;
}

void ProgramChecks::SetKeepLines(bool on) {
  state_->keep_lines = on;
}

std::vector<HeldLine> ProgramChecks::HeldLines() const {
  std::vector<HeldLine> lines;
  lines.reserve(state_->held_lines.size());
  for (const auto& [number, line] : state_->held_lines) lines.push_back(line);
  return lines;
}

std::vector<std::string> ProgramChecks::Notes(const std::string& name, NoteSet which) const {
  const State& s = *state_;
  const std::string file = ShownText(name);
  std::vector<std::string> lines;
  int64_t count = 0;
  // Kind by kind, the most serious first (the lists stand in that order); each list holds its
  // notes in file order, as they were found.
  for (size_t kind = 0; kind < s.notes.size(); ++kind) {
    if (which == NoteSet::kRefused && kind != kRange && kind != kStore && kind != kNoNumber)
      continue;
    const NoteList& list = s.notes[kind];
    count += list.Count();
    for (const Note& note : list.Kept())
      if (lines.size() < kNotesShown)
        lines.push_back(file + ":" + std::to_string(note.file_line) + ": " + note.text);
  }
  if (std::string more = MoreLine(file, count, static_cast<int64_t>(lines.size()), "note");
      !more.empty())
    lines.push_back(std::move(more));
  return lines;
}

}  // namespace pc::basic
