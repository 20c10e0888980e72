#include "common/tool_main.hpp"

#include <cstdio>

#include "common/host_console.hpp"
#include "common/host_process.hpp"

namespace pc {

std::optional<std::string> InfoRequestAnswer(int argc, const char* const* argv,
                                             const ProgramInfo& info) {
  if (argc != 2) return std::nullopt;
  std::string_view request = argv[1];
  if (request == "--help") return std::string(info.usage);
  if (request == "--version") return std::string(info.name) + " (pc1360kit) " PC_VERSION "\n";
  return std::nullopt;
}

int ToolMain(int argc, char** argv, const ProgramInfo& info,
             const std::function<int(Tool&)>& main_flow) {
  PrepareHostProcess();
  if (std::optional<std::string> answer = InfoRequestAnswer(argc, argv, info)) {
    std::fwrite(answer->data(), 1, answer->size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  HostConsole console;
  Tool tool{console, CommandLineWords(argc, argv)};
  return GuardedRun(console, [&] { return main_flow(tool); });
}

}  // namespace pc
