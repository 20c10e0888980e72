// The text file reader and the size scanner's measure of a line: the lines read are those of
// the plain rules, the fast measure equals the literal one on every line, and the notes of
// the checks are the same however the file is split into blocks.
#include <string>
#include <vector>

#include "base/run_error.hpp"
#include "basic/checks.hpp"
#include "basic/measure.hpp"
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
  // The one-pass scan of the whole file gives the same line numbers and totals.
  reader.Rewind();
  kolvar::ProgramScan scan = kolvar::ScanProgram(reader);
  fuzz::Require(scan.size.program_size == want_bytes && scan.size.command_count == want_commands,
                "the one-pass scan's totals differ");
  fuzz::Require(scan.numbers.line_count == static_cast<int64_t>(want.size()),
                "the one-pass scan's line count differs");
  if (!want.empty()) {
    fuzz::Require(scan.numbers.first == kolvar::LineNumberText(want.front()) &&
                      scan.numbers.last == kolvar::LineNumberText(want.back()),
                  "the one-pass scan's line numbers differ");
  }
  reader.Close();
  // The notes never differ between one reading and another that splits the same file into
  // blocks of other sizes (lines then lie across blocks).
  auto notes_with_blocks = [&](size_t block_size) {
    TextReader split(block_size);
    split.Open("fuzz_text.in");
    basic::ProgramChecks checks;
    kolvar::ScanProgram(split, &checks);
    split.Close();
    return checks.Notes("P.BAS");
  };
  std::vector<std::string> whole = notes_with_blocks(TextReader::kBlockSize);
  for (size_t block : {size_t{3}, size_t{7}, size_t{256}, 2 + size % 97})
    fuzz::Require(notes_with_blocks(block) == whole, "the notes differ with another split");
  return 0;
}
