// Brisko's detection and conversion against the plain one-byte loop: the same kind, the same
// output bytes and the same number of dots.
#include "base/run_error.hpp"
#include "common/record_file.hpp"
#include "fuzz/fuzz_support.hpp"
#include "lineconv/line_endings.hpp"
#include "tests/reference_rules.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pc;
  if (size == 0) return 0;  // an empty input stops the run before any rule applies
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::WriteInput("fuzz_brisko.in", data, size);
  fuzz::QuietConsole console;
  RecordFile input;
  input.Open("fuzz_brisko.in");
  brisko::LineEndingKind kind = brisko::DetectLineEndingKind(input, console);
  fuzz::Require(kind == reference::DetectLineEndingKind(bytes), "detected kind differs");
  if (kind == brisko::LineEndingKind::kUndecided) return 0;
  input.Close();
  input.Open("fuzz_brisko.in");
  {
    RecordFile output;
    output.Create("fuzz_brisko.out");
    fuzz::Require(brisko::ConvertLineEndings(input, output, kind, console), "stopped early");
    output.Close();
  }
  int dots = 0;
  std::string want = reference::ConvertLineEndings(bytes, kind, &dots);
  fuzz::Require(fuzz::FileHolds("fuzz_brisko.out", want), "output differs");
  fuzz::Require(console.screen == std::string(static_cast<size_t>(dots), '.'), "dots differ");
  return 0;
}
