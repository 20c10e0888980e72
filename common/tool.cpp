#include "common/tool.hpp"

#include "common/run_error.hpp"
#include "common/stop_signals.hpp"

namespace pc {

std::vector<std::string> SplitArguments(int argc, const char* const* argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    std::string word;
    for (const char* c = argv[i]; *c; ++c) {
      if (static_cast<unsigned char>(*c) <= 32) {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
      } else {
        word.push_back(*c);
      }
    }
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

namespace {

void WriteLastWords(Console& console, std::string_view text) {
  ClearStopRequest();
  try {
    console.WriteLine(text);
  } catch (...) {
    // The screen itself failed; the exit code still tells.
  }
}

}  // namespace

int GuardedRun(Console& console, const std::function<int()>& body) {
  try {
    return body();
  } catch (const RunError& error) {
    WriteLastWords(console, FormatRunError(error));
    return error.code;
  } catch (const Break&) {
    WriteLastWords(console, "^C");
    return kExitBreak;
  } catch (const Terminated& stop) {
    ClearStopRequest();
    return 128 + stop.signal;
  }
}

}  // namespace pc
