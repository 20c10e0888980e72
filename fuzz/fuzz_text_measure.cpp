// The text file reader and the size scanner: the lines read are those of the plain rules, the
// fast measure of a line equals the literal one, and the whole-file scan of every mask kernel,
// with the file split into blocks at every byte, gives the rules' totals and line numbers; the
// checks give the same notes and stored size however the file is split.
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
  int64_t want_bytes = 0, want_keywords = 0;
  reader.ForEachLine(scratch, [&](std::string_view line, size_t) {
    fuzz::Require(index < want.size(), "more lines than the rules give");
    fuzz::Require(line == want[index], "a line differs from the rules");
    basic::LineSize fast = basic::MeasureLine(line);
    basic::LineSize literal = reference::MeasureLine(line);
    fuzz::Require(fast.bytes == literal.bytes && fast.keywords == literal.keywords,
                  "the measure differs from the literal rules");
    want_bytes += literal.bytes;
    want_keywords += literal.keywords;
    ++index;
  });
  fuzz::Require(index == want.size(), "fewer lines than the rules give");
  reader.Close();

  // What one scan of the whole file gives.
  struct Outcome {
    int64_t bytes = 0, keywords = 0, lines = 0;
    std::string first, last;
    bool operator==(const Outcome&) const = default;
  };
  auto scan_with = [&](size_t block_size, basic::MaskKernel kernel) {
    TextReader split(block_size);
    split.Open("fuzz_text.in");
    basic::ProgramScan scan = basic::ScanProgram(split, kernel);
    split.Close();
    return Outcome{scan.size.program_size, scan.size.command_count, scan.numbers.line_count,
                   scan.numbers.first, scan.numbers.last};
  };
  // The judge: the literal rules' totals and line numbers.
  Outcome judge{want_bytes, want_keywords, static_cast<int64_t>(want.size()), "", ""};
  if (!want.empty()) {
    judge.first = basic::LineNumberText(want.front());
    judge.last = basic::LineNumberText(want.back());
  }
  fuzz::Require(scan_with(TextReader::kBlockSize, basic::MaskKernel::kLineByLine) == judge,
                "the line-at-a-time scan differs from the rules");
  // A block boundary at every byte of the file (at a sample of them in a long input): the
  // lines then lie across blocks, and across the 64-byte words of the masks at every offset.
  // The kernels differ only in how they make the masks, which the split does not change:
  // each of them at a few splits.
  std::vector<size_t> blocks;
  size_t every_up_to = size <= 256 ? size + 1 : 64;
  for (size_t block = 1; block <= every_up_to; ++block) blocks.push_back(block);
  for (size_t i = 0; size > 256 && i < 16; ++i)
    blocks.push_back(65 + (data[i] * 31 + i * 97) % size);
  for (size_t block : blocks)
    fuzz::Require(scan_with(block, basic::BestKernel()) == judge,
                  "a scan with another split differs from the rules");
  for (basic::MaskKernel kernel : basic::AvailableKernels())
    for (size_t block : {TextReader::kBlockSize, size_t{7}, size_t{64}, 2 + size % 97})
      fuzz::Require(scan_with(block, kernel) == judge, "a kernel's scan differs from the rules");

  // The checks and the stored size, the same however the reader's blocks cut the file, as
  // from the bytes themselves (up to the first Ctrl-Z); one set of checks for all of them, as
  // kolvar keeps it for many files.
  std::string_view text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\x1A'));
  basic::ProgramChecks checks(basic::Pc1360());
  checks.CheckText(text, basic::Charset::kNone);
  const std::vector<std::string> notes = checks.Notes("P.BAS");
  const int64_t stored = checks.StoredBytes();
  for (size_t block : {TextReader::kBlockSize, size_t{1}, size_t{7}, 2 + size % 97}) {
    TextReader split(block);
    split.Open("fuzz_text.in");
    checks.CheckFile(split, basic::Charset::kNone);
    split.Close();
    fuzz::Require(checks.Notes("P.BAS") == notes && checks.StoredBytes() == stored,
                  "the checks differ with another split");
  }
  return 0;
}
