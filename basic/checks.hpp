#pragma once
// What a pocket computer will make of a BASIC text, as notes for the user before the cable:
// lines without a number or with one it does not take, numbers given again or out of order,
// lines too long to edit or to store, keywords in another case, open quotes, characters it
// has no code for, jumps to lines it will not hold. Each line is read as the machine
// tokenizes it (ReadStoredLine), once, from the file's whole lines (CR LF, CR or LF). Memory
// does not grow with the file's length: tables over the line numbers, the jumps of the lines
// the machine holds (no more than a program it can hold has) and the notes that are shown.
// The rules are here (basic/checks.cpp); the reading of the lines, on other threads for a
// large program, is basic/line_pipeline.hpp.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "basic/charset.hpp"
#include "basic/machine.hpp"
#include "common/capped_list.hpp"
#include "common/text_file.hpp"

namespace pc::basic {

inline constexpr size_t kNotesShown = kMessagesShown;  // per file; then how many more

// A line the machine holds at the end of a file, as the checks found it (SetKeepLines).
struct HeldLine {
  uint32_t number = 0;
  int64_t file_line = 0;  // counted from 1
  std::string stored;     // its stored bytes (StoredBytesOf)
  std::string text;       // as the file writes it, without a byte order mark
  // kolvar's note on its first keyword not in capitals, without "NAME:LINE: "; empty for none.
  std::string lower_keyword_note;
};

// Which notes Notes gives: all of them, or those on lines the machine refuses (no line
// number, a number it does not take, a body too long to store).
enum class NoteSet : uint8_t { kAll, kRefused };

class ProgramChecks {
 public:
  explicit ProgramChecks(const Machine& machine);
  ~ProgramChecks();
  ProgramChecks(const ProgramChecks&) = delete;
  ProgramChecks& operator=(const ProgramChecks&) = delete;

  // Never blocks. Whether the notes on characters are given (off where the cable translates
  // them: varnel with a charset set).
  void SetCharacterNotes(bool on);
  // Never blocks. The processors the process may use (the caller asks the host): with three
  // or more, a program of 1 MiB and more is read on two other threads. One by default.
  void SetProcessors(unsigned processors);
  // Never blocks. Exactly that many threads (1 to 3) read the lines, whatever the program's
  // size (for the tests and the benchmarks); 0 goes back to SetProcessors. The notes are the
  // same on any number of them.
  void SetThreads(int threads);
  // Never blocks. Whether the lines the machine holds are kept for HeldLines (off by default:
  // their memory then grows with the program).
  void SetKeepLines(bool on);

  // Blocks while it reads the file. Checks the program in file from its start, the
  // characters as the cable sends them with charset, in one reading of its lines: what the
  // machine will hold, the notes on each line, and at the end the jumps of the lines it holds
  // to lines it does not. Forgets the file checked before (the tables are kept, so a run of
  // many files sets them up once). A read that fails throws as the reader does.
  void CheckFile(TextReader& file, Charset charset);
  // Never blocks. The same for a program's bytes (up to the first Ctrl-Z, which the caller
  // leaves out).
  void CheckText(std::string_view text, Charset charset);

  // Never blocks, changes nothing. The notes of the file checked last: "NAME:LINE: ..." with
  // the file's line counted from 1; at most kNotesShown, the most serious kinds first (a
  // number given again, out of order, out of range, a jump to a missing line, a line too long
  // to store, a line without a number, then the rest), each kind in file order; then
  // "NAME: N more notes".
  std::vector<std::string> Notes(const std::string& name, NoteSet which = NoteSet::kAll) const;
  // Never blocks, changes nothing. What the machine stores of the file checked last.
  int64_t StoredBytes() const;
  // Never blocks, changes nothing. What it would store of that file sent without its remarks
  // (DropRemarks, basic/remarks.hpp: remarks=drop); StoredBytes where it has none.
  int64_t StoredBytesWithoutRemarks() const;
  // Never blocks, changes nothing. With SetKeepLines, the lines the machine holds of the file
  // checked last, by rising number (a number given again: its later line, unless the machine
  // refuses that one; a number alone deletes its line).
  std::vector<HeldLine> HeldLines() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pc::basic
