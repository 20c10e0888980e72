#pragma once
#include "common/tool.hpp"
#include "serial/pc/pc_hardware.hpp"

namespace pc::varnel {

// Varnel's main flow: each named file sent byte by byte to the pocket computer, each byte
// only when the port's status shows it ready, on the PC that hardware stands for.
int RunVarnel(Tool& tool, serial::PcHardware& hardware);

}  // namespace pc::varnel
