#pragma once
#include "common/tool.hpp"
#include "serial/pc/pc_hardware.hpp"

namespace pc::harlix {

inline constexpr int kVerdictPolls = 32768;
inline constexpr int kPauseAfterMessageMs = 750;

// Harlix's main flow: the guided cable test with the pocket computer, on the PC that hardware
// stands for, then what the port's modem lines showed and the settings that fit, on standard
// error. Of the arguments only --advice=FILE counts.
int RunHarlix(Tool& tool, serial::PcHardware& hardware);

}  // namespace pc::harlix
