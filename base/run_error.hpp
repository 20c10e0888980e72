#pragma once
// How a run ends early: a failed checked operation (RunError), Ctrl-C (Break) or a
// termination signal (Terminated). Each is thrown and caught in main, so unwinding runs the
// destructors that give back the serial port, flush files and restore the terminal.
#include <cstdint>
#include <string>

#include "base/source_site.hpp"

namespace pc {

struct RunError {
  int code;          // the run-time error code, also the exit code
  uint16_t segment;  // names the source file of the failing call site
  uint16_t offset;   // the line of the failing call site
};

// "Runtime error NNN at SSSS:OOOO."
std::string FormatRunError(const RunError& error);

RunError RunErrorAt(int code, SourceSite where = SourceSite::current());
[[noreturn]] void ThrowRunError(int code, SourceSite where = SourceSite::current());

// Run-time error codes used by name.
inline constexpr int kErrAccessDenied = 5;
inline constexpr int kErrReadPastEnd = 100;
inline constexpr int kErrDiskFull = 101;
inline constexpr int kErrInvalidNumber = 106;
inline constexpr int kErrOutOfMemory = 203;  // memory exhausted
inline constexpr int kErrUnexpected = 217;   // any other failure that no check reported

struct Break {};  // Ctrl-C, the Ctrl-Break of the original: exit code 255

struct Terminated {  // SIGTERM or SIGHUP: exit code 128 + the signal
  int signal;
};

}  // namespace pc
