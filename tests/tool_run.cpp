/*
 * Runs a program's main flow against a scripted console and hands back its exit code and screen
 * text.
 */
#include "tests/tool_run.hpp"

namespace pc::testing {

ToolRun RunInProcess(const MainFlow& main_flow, std::vector<std::string> arguments,
                     std::string_view answers) {
  ScriptedConsole console;
  console.Answer(answers);
  Tool tool{console, std::move(arguments)};
  int code = GuardedRun(console, [&] { return main_flow(tool); });
  return {code, console.Screen()};
}

// Works on the rig's own console and ports, which outlive the call, so a test can look at them
// afterwards.
std::string SerialRig::Run(const SerialMainFlow& main_flow, std::vector<std::string> arguments,
                           std::string_view answers) {
  console.Answer(answers);
  Tool tool{console, std::move(arguments)};
  exit_code = GuardedRun(console, [&] { return main_flow(tool, pc); });
  return console.Screen();
}

}  // namespace pc::testing
