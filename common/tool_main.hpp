#pragma once
// A program's whole main on a host: the process prepared, --help and --version answered, the
// console of the host, and the guarded main flow.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/tool.hpp"

namespace pc {

struct ProgramInfo {
  std::string_view name;  // "kolvar", as --version names it
  std::string_view
      usage;  // the --help text; @PORTS@, @STOPS@ and @ALSO@ stand for the host's lines
};

// The --help text with the host's own lines in place of its marks.
std::string HelpText(const ProgramInfo& info);

// What --help or --version as the only argument answers (looked at before anything else:
// no screen is cleared, no file or port touched), or nothing: every other command line is
// file names.
std::optional<std::string> InfoRequestAnswer(int argc, const char* const* argv,
                                             const ProgramInfo& info);

// Returns the exit code.
int ToolMain(int argc, char** argv, const ProgramInfo& info,
             const std::function<int(Tool&)>& main_flow);

}  // namespace pc
