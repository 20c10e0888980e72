#pragma once
// The checks of the next programs of a run, made on other threads while kolvar shows the ones
// before them: in a run of many small programs the checks, most of kolvar's work, then no
// longer wait for each other. This changes only how fast a run is. Checks made ahead are
// used only when the bytes kolvar reads of the file are the bytes they were made of; a file
// they could not be made of is checked as before, on kolvar's own thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/charset.hpp"

namespace pc::kolvar {

class ChecksAhead {
 public:
  // What the checks found of one program.
  struct Found {
    std::vector<std::string> notes;  // as ProgramChecks::Notes gives them
    int64_t stored_bytes = 0;
  };

  // Files no longer than this are checked ahead: what a text reader's first block holds.
  static constexpr int64_t kLongestFile = 64 * 1024;

  // Never blocks but to start the threads. Checks the files of names, in their order and a
  // few at a time ahead of Take, on workers threads (none: nothing is checked ahead). A file
  // is only read, never changed.
  ChecksAhead(const std::vector<std::string>& names, basic::Charset charset, int workers);
  // Blocks until the checks that run now have ended; what they found is dropped.
  ~ChecksAhead();
  ChecksAhead(const ChecksAhead&) = delete;
  ChecksAhead& operator=(const ChecksAhead&) = delete;

  // Blocks while it reads a few small system files. The threads for a run over that many
  // files: two or three where the process may use three processors or more, else none.
  static int WorkersFor(size_t files);

  // Blocks until the checks of the next file of that name in the list are made (names
  // before it, which the run did not find, are passed over). Returns them when they were made
  // of exactly bytes (the file's bytes up to its first Ctrl-Z, as the run read them); none
  // when they were not or could not be (no bytes given, another program changed the file
  // meanwhile, a file longer than kLongestFile or no plain file, a read that failed).
  std::optional<Found> Take(const std::string& name, std::optional<std::string_view> bytes);

 private:
  struct Worker;
  struct Entry;
  void QueueUpTo(size_t count);

  basic::Charset charset_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<Entry> entries_;  // one a name, in the list's order
  size_t queued_ = 0;           // entries given to a worker
  size_t next_ = 0;             // the next entry Take looks at
};

}  // namespace pc::kolvar
