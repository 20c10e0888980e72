// The reading of a line as the PC-1360 tokenizes it against the plain reading of the rules:
// the same number, body size, storing and jump targets for any bytes, and a program's stored
// size the same however its bytes are fed.
#include <string>
#include <vector>

#include "basic/pc1360.hpp"
#include "basic/stored_line.hpp"
#include "basic/stored_program.hpp"
#include "fuzz/fuzz_support.hpp"
#include "tests/reference_rules.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pc;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Each line of the input (at CR and LF) on its own.
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    basic::StoredLine fast = basic::ReadStoredLine(line, basic::Pc1360());
    reference::StoredReading plain = reference::ReadLineAsStored(line);
    fuzz::Require(fast.number.has_value() == plain.has_number, "a line number differs");
    if (plain.has_number) {
      fuzz::Require(*fast.number == plain.number && fast.only_number == plain.only_number,
                    "a line number differs");
      fuzz::Require(fast.body_bytes == plain.body, "a body's size differs from the rules");
      fuzz::Require(fast.stored == plain.stored, "whether a line is stored differs");
      std::vector<std::pair<size_t, uint32_t>> targets;
      // The rules name the targets the machine compiles: those a line can have.
      for (const basic::JumpTarget& target : fast.targets)
        if (!basic::TooHigh(target, basic::Pc1360()))
          targets.emplace_back(target.text.offset, target.number);
      fuzz::Require(targets == plain.targets, "the jump targets differ from the rules");
    }
    start = end + 1;
  }
  // The whole input as a program, fed at once and a byte at a time.
  basic::StoredProgram whole(basic::Pc1360()), bytewise(basic::Pc1360());
  whole.Feed(bytes);
  whole.Finish();
  for (char c : bytes) bytewise.Feed(std::string_view(&c, 1));
  bytewise.Finish();
  fuzz::Require(whole.Bytes() == bytewise.Bytes(), "the stored size depends on the feeding");
  return 0;
}
