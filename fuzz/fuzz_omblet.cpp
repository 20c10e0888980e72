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
    RecordFile output;
    output.Create("fuzz_omblet.out");
    omblet::StripCarriageReturns(input, output, console);
    output.Close();
  }
  int dots = 0;
  std::string want = reference::StripCarriageReturns(bytes, &dots);
  RecordFile result;
  result.Open("fuzz_omblet.out");
  fuzz::Require(result.FileLength() == static_cast<int64_t>(want.size()), "output size differs");
  for (char c : want) fuzz::Require(result.ReadRecord() == static_cast<uint8_t>(c), "byte differs");
  fuzz::Require(console.screen == std::string(static_cast<size_t>(dots), '.'), "dots differ");
  return 0;
}
