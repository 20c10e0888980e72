#pragma once
// What every program's main flow is given, and the guarded run that turns its end into an
// exit code.
#include <functional>
#include <string>
#include <vector>

#include "common/console.hpp"

namespace pc {

namespace serial {
class PcHardware;
}

struct Tool {
  Console& console;
  std::vector<std::string> arguments;      // the command-line words, numbered from 1 in the texts
  serial::PcHardware* hardware = nullptr;  // the serial programs' PC
};

// The command-line words: runs of characters above code 32, with no quoting.
std::vector<std::string> SplitArguments(int argc, const char* const* argv);

// Runs body; a run-time error stop writes "Runtime error NNN at SSSS:OOOO." and gives NNN,
// Ctrl-C writes "^C" and gives 255, SIGTERM and SIGHUP give 128 + the signal.
int GuardedRun(Console& console, const std::function<int()>& body);

inline constexpr int kExitBreak = 255;

}  // namespace pc
