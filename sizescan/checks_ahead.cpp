#include "sizescan/checks_ahead.hpp"

#include <algorithm>
#include <cstring>

#include "base/ordered_jobs.hpp"
#include "base/source_site.hpp"
#include "basic/checks.hpp"
#include "host/host_file.hpp"
#include "host/processors.hpp"

namespace pc::kolvar {
namespace {

// Files checked ahead per worker, beyond the one the run takes now: enough that a worker
// never waits for the run, few enough that their bytes stay a few hundred kilobytes.
constexpr size_t kAheadPerWorker = 4;

constexpr char kCtrlZ = 0x1A;

}  // namespace

struct ChecksAhead::Worker {
  basic::ProgramChecks checks;  // its tables, set up once for all its files
  OrderedJobs jobs;             // last: its thread ends before the checks go
};

struct ChecksAhead::Entry {
  std::string name;
  Worker* worker = nullptr;
  uint64_t ticket = 0;
  // Written on the worker, read once its job is done.
  std::optional<Found> found;
  std::string bytes;  // that the checks were made of
};

namespace {

// The file's bytes up to its first Ctrl-Z, when it is a plain file no longer than longest
// that reads whole; none otherwise. Never waits for a device or a pipe.
std::optional<std::string> SmallFileBytes(const std::string& name, int64_t longest) {
  HostFile file;
  if (file.TryOpen(name, FileAccess::kReadOnly) != 0 || !file.IsRegular()) return std::nullopt;
  const int64_t size = file.StatusAtOpen().size;
  if (size > longest) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  const size_t got =
      file.Read(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), SourceSite::current());
  if (got != bytes.size()) return std::nullopt;  // cut while it was read
  file.Close(SourceSite::current());
  if (const void* ctrl_z = std::memchr(bytes.data(), kCtrlZ, bytes.size()))
    bytes.resize(static_cast<size_t>(static_cast<const char*>(ctrl_z) - bytes.data()));
  return bytes;
}

}  // namespace

ChecksAhead::ChecksAhead(const std::vector<std::string>& names, basic::Charset charset, int workers)
    : charset_(charset) {
  if (workers <= 0) return;
  for (int i = 0; i < workers; ++i) workers_.push_back(std::make_unique<Worker>());
  entries_.resize(names.size());
  for (size_t i = 0; i < names.size(); ++i) entries_[i].name = names[i];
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
    const basic::Charset charset = charset_;
    Worker* worker = entry.worker;
    entry.ticket = worker->jobs.Add([&entry, worker, charset] {
      try {
        std::optional<std::string> bytes = SmallFileBytes(entry.name, kLongestFile);
        if (!bytes) return;
        worker->checks.CheckText(*bytes, charset);
        entry.found = Found{worker->checks.Notes(entry.name), worker->checks.StoredBytes()};
        entry.bytes = std::move(*bytes);
      } catch (...) {
        // Whatever went wrong here, the run checks the file itself.
        entry.found.reset();
      }
    });
  }
}

std::optional<ChecksAhead::Found> ChecksAhead::Take(const std::string& name,
                                                    std::optional<std::string_view> bytes) {
  while (next_ < entries_.size()) {
    Entry& entry = entries_[next_++];
    QueueUpTo(next_ + workers_.size() * kAheadPerWorker);
    entry.worker->jobs.WaitFor(entry.ticket);
    const bool this_file = entry.name == name;
    std::optional<Found> found;
    if (this_file && entry.found && bytes && *bytes == entry.bytes) found = std::move(entry.found);
    entry.found.reset();  // its bytes and notes are no longer needed
    std::string().swap(entry.bytes);
    if (this_file) return found;
  }
  return std::nullopt;
}

}  // namespace pc::kolvar
