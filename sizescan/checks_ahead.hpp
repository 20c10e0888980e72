#pragma once
// The size scan and the checks of the next programs of a run, made on other threads while
// kolvar shows the ones before them: in a run of many small programs that work, most of
// kolvar's, then no longer waits for each other. This changes only how fast a run is. What was
// made ahead is used only for the file kolvar then opens, unchanged since (the same file, its
// size, times and rights as they were); a file that could not be done ahead is read and
// checked as before, on kolvar's own thread.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basic/charset.hpp"
#include "basic/checks.hpp"
#include "basic/machine.hpp"
#include "basic/measure.hpp"
#include "common/text_file.hpp"
#include "host/host_file.hpp"

namespace pc::kolvar {

// How kolvar reads each program of a run: as the model of varnel.ini, the characters as the
// cable sends them, and without its remarks where varnel sends it so.
struct ProgramReading {
  const basic::Machine* machine;
  basic::Charset charset = basic::Charset::kNone;
  bool drop_remarks = false;
};

// What the size scan and the checks find of one program.
struct Found {
  basic::ProgramScan scan;
  // As ProgramChecks::Notes gives them, then the line of the memory the program needs.
  std::vector<std::string> notes;
  int64_t stored_bytes = 0;
};

// Blocks while it reads. kolvar's work on one program, whoever does it (kolvar, or a worker
// ahead of it): the size scan of program from its start, the checks of its lines as reading
// says (with drop_remarks, of the lines as varnel sends them, each in its file line), the
// notes and the fit line (with what the program would store without its remarks, where that
// is less and they are sent).
Found Examine(TextReader& program, basic::ProgramChecks& checks, const ProgramReading& reading,
              const std::string& name);

class ChecksAhead {
 public:
  using Found = kolvar::Found;

  // Files no longer than this are done ahead: programs as long as a RAM card holds, and more.
  static constexpr int64_t kLongestFile = 64 * 1024;

  // Never blocks but to start the threads. Does the files of names, in their order and a few
  // at a time ahead of Take, on workers threads (none: nothing is done ahead). A file is only
  // read, never changed.
  ChecksAhead(const std::vector<std::string>& names, const ProgramReading& reading, int workers);
  // Blocks until the work that runs now has ended; what it found is dropped.
  ~ChecksAhead();
  ChecksAhead(const ChecksAhead&) = delete;
  ChecksAhead& operator=(const ChecksAhead&) = delete;

  // Blocks while it reads a few small system files. The threads for a run over that many
  // files: two or three where the process may use three processors or more, else none.
  static int WorkersFor(size_t files);

  // Blocks until the next file of that name in the list is done, when a worker is at it
  // (names before it, which the run did not find, are passed over). Returns what was found
  // when the file was read ahead as it is now (opened: its status when the run opened it);
  // none when no worker has started on it yet (the workers are behind: the run does it
  // itself), when it changed since, when it is longer than kLongestFile or no plain file, or
  // when a read failed.
  std::optional<Found> Take(const std::string& name, const FileStatus& opened);
  // Blocks until the workers are done with every file given to them so far, so that Take
  // finds them done: for a caller that would rather wait than do a file itself (the tests).
  void WaitForTheWorkers();

 private:
  struct Worker;
  struct Entry;
  void QueueUpTo(size_t count);

  const ProgramReading reading_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::deque<Entry> entries_;  // one a name, in the list's order (never moved)
  size_t queued_ = 0;          // entries given to a worker
  size_t next_ = 0;            // the next entry Take looks at
};

}  // namespace pc::kolvar
