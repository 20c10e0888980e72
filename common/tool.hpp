#pragma once
// What every program's main flow is given, and the guarded run that turns its end into an
// exit code.
#include <functional>
#include <string>
#include <vector>

#include "common/console.hpp"

namespace pc {

struct Tool {
  Console& console;
  std::vector<std::string> arguments;  // the command-line words, numbered from 1 in the texts
  // For each word, whether the program itself made it from a wildcard (on Windows): a file's
  // name then, never an option, whatever it starts with. Empty: none was.
  std::vector<bool> from_wildcard = {};

  // Never blocks. Whether word i (from 0) may be an option: the user typed it.
  bool MayBeOption(size_t i) const { return i >= from_wildcard.size() || !from_wildcard[i]; }
};

// The command-line words are the host's arguments: the shell has split the line with its own
// quoting, so a quoted name with blanks is one word and is never split again. An empty
// argument is no word. from_wildcard (when given) tells for each host argument whether the
// program made it from a wildcard; *word_from_wildcard gets the same for each word.
std::vector<std::string> CommandLineWords(int argc, const char* const* argv,
                                          const std::vector<bool>* from_wildcard = nullptr,
                                          std::vector<bool>* word_from_wildcard = nullptr);

// Runs body; a run-time error stop writes "Runtime error NNN at SSSS:OOOO." and gives NNN,
// Ctrl-C writes "^C" and gives 255, SIGTERM, SIGHUP and SIGQUIT give 128 + the signal.
// Memory exhausted gives run-time error 203, any other exception 217; all after the body's
// destructors have given back terminal, port and files. Then standard error gets what the run
// left to say (SayWhenTheRunEnds).
int GuardedRun(Console& console, const std::function<int()>& body);

inline constexpr int kExitBreak = 255;

}  // namespace pc
