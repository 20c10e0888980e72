#pragma once
#include "common/tool.hpp"
#include "serial/pc_hardware.hpp"

namespace pc::empfang {

// Empfang's main flow: each named file received from the pocket computer (SAVE "COM:" or
// PRINT #1), on the PC that hardware stands for. Exit code 1 when a byte arrived damaged or
// the serial device stopped working, 0 otherwise.
int RunEmpfang(Tool& tool, serial::PcHardware& hardware);

}  // namespace pc::empfang
