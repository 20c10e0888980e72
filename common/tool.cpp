#include "common/tool.hpp"

#include <new>

#include "base/run_error.hpp"
#include "base/stop_signals.hpp"
#include "common/messages.hpp"

namespace pc {

std::vector<std::string> CommandLineWords(int argc, const char* const* argv,
                                          const std::vector<bool>* from_wildcard,
                                          std::vector<bool>* word_from_wildcard) {
  std::vector<std::string> words;
  if (word_from_wildcard) word_from_wildcard->clear();
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '\0') continue;
    words.emplace_back(argv[i]);
    if (word_from_wildcard)
      word_from_wildcard->push_back(from_wildcard &&
                                    static_cast<size_t>(i) < from_wildcard->size() &&
                                    (*from_wildcard)[static_cast<size_t>(i)]);
  }
  return words;
}

namespace {

void WriteLastWords(Console& console, std::string_view text) {
  ClearStopRequest();
  try {
    console.WriteLine(text);
    console.Flush();
  } catch (...) {
    // The screen itself failed; the exit code still tells.
  }
}

// An end that no checked operation reported: the run-time error line of its kind.
int ReportUnexpected(Console& console, int code, SourceSite where) {
  WriteLastWords(console, FormatRunError(RunErrorAt(code, where)));
  return code;
}

// The body, and the screen's last words for the way it ended.

int EndedRun(Console& console, const std::function<int()>& body) {
  try {
    int code = body();
    console.Flush();
    return code;
  } catch (const RunError& error) {
    WriteLastWords(console, FormatRunError(error));
    return error.code;
  } catch (const Break&) {
    WriteLastWords(console, "^C");
    return kExitBreak;
  } catch (const Terminated& stop) {
    ClearStopRequest();
    return 128 + stop.signal;
  } catch (const std::bad_alloc&) {
    // Everything the body held has been given back by now; the report needs little memory.
    return ReportUnexpected(console, kErrOutOfMemory, SourceSite::current());
  } catch (...) {
    return ReportUnexpected(console, kErrUnexpected, SourceSite::current());
  }
}

}  // namespace

int GuardedRun(Console& console, const std::function<int()>& body) {
  int code = EndedRun(console, body);
  // What a failure left to say comes after the screen's last words.
  try {
    SayWhatTheRunLeft();
  } catch (...) {
  }
  return code;
}

}  // namespace pc
