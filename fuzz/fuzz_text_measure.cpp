// The text file reader and the size scanner: the lines read are those of the plain rules, the
// fast measure of a line equals the literal one, and the whole-file scan of every mask kernel,
// with the file split into blocks at every byte, gives the rules' totals and line numbers and
// the notes and memory fit of the scan that measures one line at a time.
#include <string>
#include <vector>

#include "base/run_error.hpp"
#include "basic/checks.hpp"
#include "basic/measure.hpp"
#include "basic/pc1360.hpp"
#include "common/text_file.hpp"
#include "fuzz/fuzz_support.hpp"
#include "tests/reference_rules.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pc;
  fuzz::WriteInput("fuzz_text.in", data, size);
  std::vector<std::string> want = reference::TextLines({reinterpret_cast<const char*>(data), size});
  TextReader reader;
  reader.Open("fuzz_text.in");
  std::string scratch;
  size_t index = 0;
  int64_t want_bytes = 0, want_commands = 0;
  reader.ForEachLine(scratch, [&](std::string_view line, size_t) {
    fuzz::Require(index < want.size(), "more lines than the rules give");
    fuzz::Require(line == want[index], "a line differs from the rules");
    kolvar::LineSize fast = kolvar::MeasureLine(line);
    kolvar::LineSize literal = reference::MeasureLine(line);
    fuzz::Require(fast.bytes == literal.bytes && fast.commands == literal.commands,
                  "the measure differs from the literal rules");
    want_bytes += literal.bytes;
    want_commands += literal.commands;
    ++index;
  });
  fuzz::Require(index == want.size(), "fewer lines than the rules give");
  reader.Close();

  // What one scan of the whole file gives, with or without the checks.
  struct Outcome {
    int64_t bytes = 0, commands = 0, lines = 0;
    std::string first, last, memory_fit;
    std::vector<std::string> notes;
    bool several_bytes = false;
    bool operator==(const Outcome&) const = default;
  };
  // One set of checks for all the scans, started anew for each as kolvar does for each file.
  basic::ProgramChecks checks;
  auto scan_with = [&](size_t block_size, kolvar::MaskKernel kernel, bool with_checks) {
    TextReader split(block_size);
    split.Open("fuzz_text.in");
    checks.StartFile();
    kolvar::ProgramScan scan = kolvar::ScanProgram(split, with_checks ? &checks : nullptr, kernel);
    split.Close();
    Outcome outcome;
    outcome.bytes = scan.size.program_size;
    outcome.commands = scan.size.command_count;
    outcome.lines = scan.numbers.line_count;
    outcome.first = scan.numbers.first;
    outcome.last = scan.numbers.last;
    outcome.memory_fit = basic::MemoryFitLine("P.BAS", scan.size.program_size);
    if (with_checks) {
      outcome.notes = checks.Notes("P.BAS");
      outcome.several_bytes = checks.CharactersOfSeveralBytes();
    }
    return outcome;
  };
  // The judge: the literal rules' totals and line numbers, and the notes of the scan that
  // measures one line at a time.
  Outcome judge;
  judge.bytes = want_bytes;
  judge.commands = want_commands;
  judge.lines = static_cast<int64_t>(want.size());
  if (!want.empty()) {
    judge.first = kolvar::LineNumberText(want.front());
    judge.last = kolvar::LineNumberText(want.back());
  }
  judge.memory_fit = basic::MemoryFitLine("P.BAS", want_bytes);
  Outcome line_by_line = scan_with(TextReader::kBlockSize, kolvar::MaskKernel::kLineByLine, true);
  judge.notes = line_by_line.notes;
  judge.several_bytes = line_by_line.several_bytes;
  fuzz::Require(line_by_line == judge, "the line-at-a-time scan differs from the rules");
  // A block boundary at every byte of the file (at a sample of them in a long input): the
  // lines then lie across blocks, and across the 64-byte words of the masks at every offset.
  // The kernels differ only in how they make the masks, which the split does not change:
  // each of them at a few splits.
  std::vector<size_t> blocks;
  size_t every_up_to = size <= 256 ? size + 1 : 64;
  for (size_t block = 1; block <= every_up_to; ++block) blocks.push_back(block);
  for (size_t i = 0; size > 256 && i < 16; ++i)
    blocks.push_back(65 + (data[i] * 31 + i * 97) % size);
  for (size_t block : blocks) {
    fuzz::Require(scan_with(block, kolvar::BestKernel(), true) == judge,
                  "a scan with another split differs from the judge");
  }
  Outcome without_checks = judge;
  without_checks.notes.clear();
  without_checks.several_bytes = false;
  for (kolvar::MaskKernel kernel : kolvar::AvailableKernels()) {
    for (size_t block : {TextReader::kBlockSize, size_t{7}, size_t{64}, 2 + size % 97}) {
      fuzz::Require(scan_with(block, kernel, true) == judge,
                    "a kernel's scan with the checks differs from the judge");
    }
    fuzz::Require(scan_with(TextReader::kBlockSize, kernel, false) == without_checks,
                  "a kernel's scan without the checks differs from the rules");
  }
  return 0;
}
