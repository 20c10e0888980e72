#pragma once
// Runs a program's main flow in-process, as main would: with a scripted console (and for the
// serial programs, a virtual PC with simulated pocket computers on a test clock).
#include <functional>
#include <string>
#include <vector>

#include "common/tool.hpp"
#include "doubles/manual_clock.hpp"
#include "doubles/pocket_computer.hpp"
#include "doubles/scripted_console.hpp"
#include "serial/pc/virtual_pc.hpp"

namespace pc::testing {

using MainFlow = std::function<int(Tool&)>;
using SerialMainFlow = std::function<int(Tool&, serial::PcHardware&)>;

struct ToolRun {
  int exit_code;
  std::string screen;
};

// answers: keys typed when the program waits for one (a name, a question).
ToolRun RunInProcess(const MainFlow& main_flow, std::vector<std::string> arguments,
                     std::string_view answers = {});

// A serial program's world: pocket computers on COM1 and COM2, on a clock that moves only
// when the program rests.
struct SerialRig {
  ManualClock clock;
  serial::PocketComputer com1;
  serial::PocketComputer com2;
  serial::VirtualPc pc{com1, com2, clock};
  ScriptedConsole console{&clock};
  int exit_code = -1;

  explicit SerialRig(serial::PocketMode mode) : com1(clock, mode), com2(clock, mode) {}
  std::string Run(const SerialMainFlow& main_flow, std::vector<std::string> arguments,
                  std::string_view answers = {});
};

}  // namespace pc::testing
