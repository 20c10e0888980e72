#include "sizescan/checks_ahead.hpp"

#include <algorithm>
#include <atomic>
#include <string_view>

#include "base/bytes.hpp"
#include "base/ordered_jobs.hpp"
#include "base/source_site.hpp"
#include "basic/checks.hpp"
#include "basic/remarks.hpp"
#include "common/text_file.hpp"
#include "host/host_file.hpp"
#include "host/processors.hpp"

namespace pc::kolvar {
namespace {

// Files checked ahead per worker, beyond the one the run takes now: enough that a worker
// never waits for the run, few enough that their bytes stay a few hundred kilobytes.
constexpr size_t kAheadPerWorker = 4;

}  // namespace

struct ChecksAhead::Worker {
  explicit Worker(const basic::Machine& machine) : checks(machine) {}
  basic::ProgramChecks checks;  // its tables, set up once for all its files
  TextReader reader;            // and its read buffer
  OrderedJobs jobs;             // last: its thread ends before the others go
};

struct ChecksAhead::Entry {
  std::string name;
  Worker* worker = nullptr;
  uint64_t ticket = 0;
  // Taken by its worker when it starts on the file, or by the run when it comes to the file
  // first (then the run does the file itself and the worker passes it over).
  std::atomic<bool> taken{false};
  // Written on the worker, read once its job is done.
  std::optional<Found> found;
  FileStatus status;  // of the file when it was opened to be read
};

namespace {

// The file's bytes, when it is a plain file no longer than longest that reads whole; none
// otherwise. Never waits for a device or a pipe. *status gets its status at the open.
std::optional<std::string> SmallFileBytes(const std::string& name, int64_t longest,
                                          FileStatus* status) {
  HostFile file;
  if (file.TryOpen(name, FileAccess::kReadOnly) != 0 || !file.IsRegular()) return std::nullopt;
  *status = file.StatusAtOpen();
  if (status->size > longest) return std::nullopt;
  std::string bytes;
  if (!file.ReadWhole(&bytes, SourceSite::current())) return std::nullopt;  // cut meanwhile
  file.Close(SourceSite::current());
  return bytes;
}

}  // namespace

Found Examine(TextReader& program, basic::ProgramChecks& checks, const ProgramReading& reading,
              const std::string& name) {
  Found found;
  found.scan = basic::ScanProgram(program);
  if (reading.drop_remarks) {
    // The program as varnel sends it: its bytes up to a Ctrl-Z, each line in its place.
    std::string bytes;
    program.Rewind();
    program.ForEachBlock([&bytes](std::string_view block) { bytes.append(block); });
    checks.CheckText(basic::DropRemarks(bytes, *reading.machine, true).text, reading.charset);
  } else {
    checks.CheckFile(program, reading.charset);
  }
  found.notes = checks.Notes(name);
  found.stored_bytes = checks.StoredBytes();
  found.notes.push_back(
      basic::MemoryFitLine(*reading.machine, name, found.stored_bytes,
                           reading.drop_remarks ? -1 : checks.StoredBytesWithoutRemarks()));
  return found;
}

ChecksAhead::ChecksAhead(const std::vector<std::string>& names, const ProgramReading& reading,
                         int workers)
    : reading_(reading) {
  if (workers <= 0) return;
  for (int i = 0; i < workers; ++i) workers_.push_back(std::make_unique<Worker>(*reading.machine));
  for (const std::string& name : names) entries_.emplace_back().name = name;
  QueueUpTo(workers_.size() * kAheadPerWorker);
}

// The jobs end with the workers, before the entries they write go.
ChecksAhead::~ChecksAhead() {
  workers_.clear();
}

int ChecksAhead::WorkersFor(size_t files) {
  if (files < 2) return 0;
  const unsigned usable = UsableProcessors();
  if (usable < 3) return 0;  // the run's own thread needs one of its own
  return static_cast<int>(std::min(usable - 1, 3u));
}

void ChecksAhead::QueueUpTo(size_t count) {
  for (count = std::min(count, entries_.size()); queued_ < count; ++queued_) {
    Entry& entry = entries_[queued_];
    entry.worker = workers_[queued_ % workers_.size()].get();
    const ProgramReading& reading = reading_;
    Worker* worker = entry.worker;
    entry.ticket = worker->jobs.Add([&entry, worker, &reading] {
      if (entry.taken.exchange(true, std::memory_order_acq_rel)) return;
      try {
        std::optional<std::string> bytes = SmallFileBytes(entry.name, kLongestFile, &entry.status);
        if (!bytes) return;
        // As the run reads a file, from the bytes as they were read.
        worker->reader.OpenText(*bytes);
        entry.found = Examine(worker->reader, worker->checks, reading, entry.name);
        worker->reader.Close();
      } catch (...) {
        // Whatever went wrong here, the run does the file itself.
        entry.found.reset();
      }
    });
  }
}

void ChecksAhead::WaitForTheWorkers() {
  for (const std::unique_ptr<Worker>& worker : workers_) worker->jobs.WaitForAll();
}

std::optional<ChecksAhead::Found> ChecksAhead::Take(const std::string& name,
                                                    const FileStatus& opened) {
  while (next_ < entries_.size()) {
    Entry& entry = entries_[next_++];
    QueueUpTo(next_ + workers_.size() * kAheadPerWorker);
    const bool this_file = entry.name == name;
    // Not started yet: the workers are behind, and the run does better to do it itself.
    if (!entry.taken.exchange(true, std::memory_order_acq_rel)) {
      if (this_file) return std::nullopt;
      continue;
    }
    entry.worker->jobs.WaitFor(entry.ticket);
    std::optional<Found> found;
    if (this_file && entry.found && entry.status.Unchanged(opened)) found = std::move(entry.found);
    entry.found.reset();  // its notes are no longer needed
    if (this_file) return found;
  }
  return std::nullopt;
}

}  // namespace pc::kolvar
