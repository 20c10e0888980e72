#pragma once
// The main of a serial program on a host: ToolMain, with a virtual PC whose COM1 and COM2 are
// the host devices the environment names.
#include <functional>

#include "common/tool_main.hpp"
#include "serial/pc/pc_hardware.hpp"

namespace pc::serial {

int SerialToolMain(int argc, char** argv, const ProgramInfo& info,
                   const std::function<int(Tool&, PcHardware&)>& main_flow);

}  // namespace pc::serial
