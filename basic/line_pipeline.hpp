#pragma once
// The lines of a program read as the machine reads them, on up to two other threads for a
// large program, and given one by one, in file order, on the caller's thread: what the rules
// of the checks (basic/checks.cpp) are built on. The lines go to the workers in batches of
// their bytes; a batch is read there (the costly part) and applied here once it is read. Which
// facts a line has and what is done with it are the caller's: this file knows only lines.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ordered_jobs.hpp"
#include "basic/program_lines.hpp"
#include "basic/stored_line.hpp"

namespace pc::basic {

// One line as it is applied: its place in the file, what the machine reads of it, and the
// facts the reading found.
template <typename Facts>
struct ReadLine {
  std::string_view line;  // as the file has it, without its line end
  LineEnd end;
  int64_t file_line;
  bool cut;               // longer than the machine reads
  std::string_view sent;  // what the machine reads of it (its codes, with a charset)
  LineSummary summary;
  TextSpan number_text;               // in sent
  std::span<const JumpTarget> jumps;  // what the reading kept of its targets
  const Facts& facts;
};

// Never blocks. How many other threads read the lines of a program of that size, for a caller
// that may use that many processors (the caller asks the host): none below 1 MiB, where
// starting them costs more than they save; two where three processors or more may be used.
int LineWorkersFor(int64_t size, unsigned processors);

// A batch is handed to a worker once it holds this many bytes or lines.
inline constexpr size_t kBatchBytes = 64 * 1024;
inline constexpr size_t kBatchLines = 2048;

// Reads the lines that feed gives (feed(on_bytes) hands the file's bytes to on_bytes, a block
// at a time), each with read(line, file_line, facts, jumps, scratch), which returns what the
// machine reads of the line (the line itself, or text in scratch) and fills facts and jumps, on
// workers other threads; then apply(ReadLine<Facts>) for each, in file order, on this thread.
// Blocks while it reads. A feed or an apply that throws ends the reading (the workers' jobs
// end first).
template <typename Facts, typename Scratch, typename Feed, typename Read, typename Apply>
void ReadLinesInOrder(ProgramLines& lines, Feed&& feed, const Read& read, Apply&& apply,
                      int workers) {
  lines.Start();
  if (workers == 0) {
    Scratch scratch;
    Facts facts;
    std::vector<JumpTarget> jumps;
    auto on_line = [&](std::string_view line, LineEnd end, int64_t file_line, bool cut) {
      jumps.clear();
      LineSummary summary;
      TextSpan number_text;
      std::string_view sent = read(line, file_line, facts, jumps, summary, number_text, scratch);
      apply(ReadLine<Facts>{line, end, file_line, cut, sent, summary, number_text, jumps, facts});
    };
    feed([&](std::string_view bytes) { lines.Feed(bytes, on_line); });
    lines.Finish(on_line);
    return;
  }
  // A batch of lines, their bytes copied from the reader's buffer, and what the reading made
  // of each. What this thread writes (lines, text) and what the worker writes (readings, sent,
  // jumps, facts) lie apart: a line of memory written on both sides goes back and forth
  // between the processors.
  struct alignas(64) Batch {
    struct Line {
      size_t offset, length;  // in text
      LineEnd end;
      bool cut;
      int64_t file_line;
    };
    struct Reading {
      bool sent_in_text;  // sent lies in text; else in sent
      size_t sent_offset, sent_length;
      LineSummary summary;
      TextSpan number_text;
      size_t jumps_begin, jumps_end;  // in jumps
    };
    std::string text;
    std::vector<Line> lines;
    OrderedJobs* jobs = nullptr;  // that reads it, and its ticket there
    uint64_t ticket = 0;
    alignas(64) std::string sent;
    std::vector<Reading> readings;  // one a line
    std::vector<JumpTarget> jumps;
    std::vector<Facts> facts;  // one a line
    Scratch scratch;           // its room kept from batch to batch

    std::string_view Text(const Line& line) const {
      return std::string_view(text).substr(line.offset, line.length);
    }
    std::string_view Sent(const Reading& reading) const {
      return std::string_view(reading.sent_in_text ? text : sent)
          .substr(reading.sent_offset, reading.sent_length);
    }
    // On a worker: each line read.
    void ReadAll(const Read& read_one) {
      facts.resize(lines.size());
      readings.resize(lines.size());
      jumps.clear();
      sent.clear();
      for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        Reading& reading = readings[i];
        const std::string_view whole = Text(line);
        reading.jumps_begin = jumps.size();
        std::string_view to_read = read_one(whole, line.file_line, facts[i], jumps, reading.summary,
                                            reading.number_text, scratch);
        reading.jumps_end = jumps.size();
        const std::less_equal<const char*> at_or_before;
        reading.sent_in_text = at_or_before(text.data(), to_read.data()) &&
                               at_or_before(to_read.data(), text.data() + text.size());
        if (reading.sent_in_text) {
          reading.sent_offset = static_cast<size_t>(to_read.data() - text.data());
        } else {
          reading.sent_offset = sent.size();
          sent.append(to_read);
        }
        reading.sent_length = to_read.size();
      }
    }
    void Clear() {
      text.clear();
      lines.clear();
      jobs = nullptr;
      ticket = 0;
    }
  };
  // A ring of batches: one filled here while the others are read on the workers, each applied
  // in file order once it is read. The jobs go first when the reading unwinds (a stop, a read
  // that fails): the batches they read outlive them.
  constexpr size_t kBatches = 6;
  std::array<Batch, kBatches> batches;
  std::array<OrderedJobs, 2> jobs;
  size_t filling = 0, oldest = 0, in_flight = 0;
  uint64_t handed = 0;
  auto apply_oldest = [&] {
    Batch& batch = batches[oldest];
    if (batch.jobs) batch.jobs->WaitFor(batch.ticket);
    for (size_t i = 0; i < batch.lines.size(); ++i) {
      const typename Batch::Line& line = batch.lines[i];
      const typename Batch::Reading& reading = batch.readings[i];
      apply(ReadLine<Facts>{
          batch.Text(line), line.end, line.file_line, line.cut, batch.Sent(reading),
          reading.summary, reading.number_text,
          std::span<const JumpTarget>(batch.jumps)
              .subspan(reading.jumps_begin, reading.jumps_end - reading.jumps_begin),
          batch.facts[i]});
    }
    batch.Clear();
    oldest = (oldest + 1) % kBatches;
    --in_flight;
  };
  auto hand_over = [&] {
    Batch& batch = batches[filling];
    const Batch& older = batches[oldest];
    if (in_flight > 0 && older.jobs && !older.jobs->Done(older.ticket)) {
      // The workers are behind: this thread reads this batch itself rather than wait later.
      batch.ReadAll(read);
    } else {
      OrderedJobs& worker = jobs[handed++ % static_cast<uint64_t>(workers)];
      batch.jobs = &worker;
      batch.ticket = worker.Add([&batch, &read] { batch.ReadAll(read); });
    }
    filling = (filling + 1) % kBatches;
    if (++in_flight == kBatches) apply_oldest();  // the next to fill is the oldest
  };
  auto on_line = [&](std::string_view line, LineEnd end, int64_t file_line, bool cut) {
    Batch& batch = batches[filling];
    batch.lines.push_back({batch.text.size(), line.size(), end, cut, file_line});
    batch.text.append(line);
    if (batch.text.size() >= kBatchBytes || batch.lines.size() >= kBatchLines) hand_over();
  };
  feed([&](std::string_view bytes) { lines.Feed(bytes, on_line); });
  lines.Finish(on_line);
  if (!batches[filling].lines.empty()) hand_over();
  while (in_flight > 0) apply_oldest();
}

}  // namespace pc::basic
