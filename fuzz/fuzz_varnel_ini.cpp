// The "varnel.ini" reader: any content gives a port character and a speed, or run-time
// error 106, never anything else; the port character is the file's first character (Ctrl-Z
// for an empty file) and a speed is what the second line's number says.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/run_error.hpp"
#include "fuzz/fuzz_support.hpp"
#include "sender/settings.hpp"

namespace {

// The number the rules read: after line 1, skip characters up to 32, take the run above 32.
bool ExpectedSpeed(std::string_view bytes, int* speed) {
  size_t i = 0;
  if (!bytes.empty() && bytes[0] != '\x1A') {
    ++i;  // the port character
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\x1A') ++i;
    if (i < bytes.size() && bytes[i] == '\r') {
      ++i;
      if (i < bytes.size() && bytes[i] == '\n') ++i;
    }
  }
  auto at_end = [&] { return i >= bytes.size() || bytes[i] == '\x1A'; };
  while (!at_end() && static_cast<uint8_t>(bytes[i]) <= 32) ++i;
  std::string run;
  while (!at_end() && static_cast<uint8_t>(bytes[i]) > 32) run.push_back(bytes[i++]);
  if (run.empty()) {
    *speed = 0;
    return true;
  }
  size_t start = (run[0] == '+' || run[0] == '-') ? 1 : 0;
  if (start == run.size()) return false;
  long value = 0;
  for (size_t k = start; k < run.size(); ++k) {
    if (run[k] < '0' || run[k] > '9') return false;
    value = std::min(value * 10 + (run[k] - '0'), 100000L);
  }
  if (run[0] == '-') value = -value;
  if (value < -32768 || value > 32767) return false;
  *speed = static_cast<int>(value);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pc;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::WriteInput(varnel::kSettingsName, data, size);
  varnel::Settings settings;
  int want_speed = 0;
  bool valid = ExpectedSpeed(bytes, &want_speed);
  try {
    varnel::LoadSettings(settings);
  } catch (const RunError& error) {
    fuzz::Require(error.code == kErrInvalidNumber && !valid, "unexpected run-time error");
    return 0;
  }
  fuzz::Require(valid, "a bad number was accepted");
  char want_port = size == 0 ? '\x1A' : bytes[0];
  fuzz::Require(settings.port_character == want_port, "port character differs");
  fuzz::Require(settings.line_speed == want_speed, "speed differs");
  return 0;
}
