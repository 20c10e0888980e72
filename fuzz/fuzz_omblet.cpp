// Omblet's pass stripping against the plain one-byte loop: the same output and dots.
#include "common/record_file.hpp"
#include "crstrip/strip.hpp"
#include "fuzz/fuzz_support.hpp"
#include "tests/reference_rules.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pc;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::WriteInput("fuzz_omblet.in", data, size);
  fuzz::QuietConsole console;
  RecordFile input;
  input.Open("fuzz_omblet.in");
  {
    // The output is closed before FileHolds opens it again by name, so that the comparison reads
    // the finished file.
    RecordFile output;
    output.Create("fuzz_omblet.out");
    omblet::StripCarriageReturns(input, output, console);
    output.Close();
  }
  int dots = 0;
  std::string want = reference::StripCarriageReturns(bytes, &dots);
  fuzz::Require(fuzz::FileHolds("fuzz_omblet.out", want), "output differs");
  // The whole screen must equal the expected dots, so that any other text printed during the pass
  // fails just as a wrong count does.
  fuzz::Require(console.screen == std::string(static_cast<size_t>(dots), '.'), "dots differ");
  return 0;
}
