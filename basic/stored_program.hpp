#pragma once
// The bytes a program takes in a machine's memory: each line it keeps costs its body plus 4
// (ReadStoredLine), a line number given again replaces the earlier line, one given alone
// deletes it. Characters count as varnel sends them: with a charset, a character of the
// machine's table or a placeholder is one code. The program's end mark is the machine's and
// is not counted (the cards' figures are for the program and its variables).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "basic/charset.hpp"
#include "basic/line_number_table.hpp"
#include "basic/program_lines.hpp"
#include "basic/stored_line.hpp"

namespace pc::basic {

// Never blocks. The line without the byte order mark that the file's first line may start
// with (an editor's, never part of the program).
std::string_view WithoutByteOrderMark(std::string_view line, int64_t file_line);

// One line of a whole program text: where its text and its line end stand (the tokenizer's
// spans count from text_begin, after a byte order mark on line 1), and where the next begins.
struct LineSpan {
  size_t begin = 0, end = 0;  // its text, without the line end
  size_t text_begin = 0;
  size_t next = 0;  // after its line end
};

// Never blocks. on_line(span, file_line) for each line of a program's whole text, in order,
// file_line counted from 1: each ends at CR LF, CR or LF. The next CR and the next LF are each
// looked for once (memchr), whatever the lines' ends.
template <typename OnLine>
void ForEachLine(std::string_view program, OnLine&& on_line) {
  int64_t file_line = 0;
  size_t next_cr = 0, next_lf = 0;  // from here on, or the end
  auto next = [&](size_t& cached, char c, size_t from) {
    if (cached >= from && (cached == program.size() || program[cached] == c)) return cached;
    const void* found = std::memchr(program.data() + from, c, program.size() - from);
    cached = found ? static_cast<size_t>(static_cast<const char*>(found) - program.data())
                   : program.size();
    return cached;
  };
  for (size_t at = 0; at < program.size();) {
    const size_t end = std::min(next(next_cr, '\r', at), next(next_lf, '\n', at));
    LineSpan line{at, end, at, end};
    if (file_line == 0) {
      const std::string_view text = program.substr(at, end - at);
      line.text_begin += text.size() - WithoutByteOrderMark(text, 1).size();
    }
    if (line.next < program.size() && program[line.next] == '\r') ++line.next;
    if (line.next < program.size() && program[line.next] == '\n') ++line.next;  // after CR
    on_line(line, ++file_line);
    at = line.next;
  }
}

// Never blocks. What the machine reads of a file line: without the byte order mark of the
// file's first line, as the cable sends it with charset (the machine's codes in codes, which
// the result then points into).
std::string_view TextToRead(std::string_view line, int64_t file_line, Charset charset,
                            const Machine& machine, std::string& codes);

// What a line does to the line the machine holds of its number: takes its place, deletes it
// (the number alone), or leaves it as it was (a body too long to store, a cut line).
enum class LineEffect : uint8_t { kTakesPlace, kDeletes, kLeaves };
inline LineEffect EffectOf(const LineSummary& line, bool cut) {
  if (line.stored && !cut) return LineEffect::kTakesPlace;
  return line.only_number ? LineEffect::kDeletes : LineEffect::kLeaves;
}

class StoredProgram {
 public:
  explicit StoredProgram(const Machine& machine, Charset charset = Charset::kNone)
      : machine_(machine), body_of_(machine), file_line_of_(machine) {
    StartFile(charset);
  }

  // Never blocks. Forgets the program before: the next bytes are a new file's first.
  void StartFile(Charset charset);
  // Never blocks. The file's next bytes, up to (not with) its first Ctrl-Z.
  void Feed(std::string_view bytes);
  // Never blocks. The file has ended: a last line without a line end counts too.
  void Finish();
  // Never blocks. One whole line of the file (for a caller that splits the lines itself),
  // file_line counted from 1; a cut line (longer than the machine reads) is never stored.
  // Returns how the machine reads it, the characters as the cable sends them (valid until the
  // next call).
  const StoredLine& AddLine(std::string_view line, int64_t file_line, bool cut = false);
  // Never blocks. The same for a line read already (ReadStoredLine of TextToRead).
  void Keep(const LineSummary& stored, int64_t file_line, bool cut);

  // Never blocks, changes nothing. The bytes of the lines the machine keeps.
  int64_t Bytes() const { return bytes_; }
  // Never blocks, changes nothing. The file line of the line the machine keeps with that
  // number, 0 for none.
  int64_t FileLineOf(uint32_t number) const {
    return number < file_line_of_.Entries() ? file_line_of_[number] : 0;
  }
  // Never blocks, changes nothing. The body's bytes of that line, 0 for none.
  size_t BodyOf(uint32_t number) const {
    return number < body_of_.Entries() ? body_of_[number] : 0;
  }

 private:
  const Machine& machine_;
  Charset charset_ = Charset::kNone;
  ProgramLines lines_;
  std::string codes_;
  StoredLine read_;  // of the last line, its lists' room kept for the next
  int64_t bytes_ = 0;
  // By line number: the kept line's body and file line, 0 for none.
  LineNumberTable<uint16_t> body_of_;
  LineNumberTable<int64_t> file_line_of_;
  std::vector<uint32_t> numbers_used_;  // the entries to clear for the next file
  std::vector<uint64_t> used_ = std::vector<uint64_t>((file_line_of_.Entries() + 63) / 64);
};

}  // namespace pc::basic
