#pragma once
#include "common/tool.hpp"
#include "serial/pc/pc_hardware.hpp"

namespace pc::harlix {

inline constexpr int kVerdictPolls = 32768;
inline constexpr int kPauseAfterMessageMs = 750;

// Harlix's main flow: the guided cable test with the pocket computer, on the PC that hardware
// stands for; the arguments are ignored.
int RunHarlix(Tool& tool, serial::PcHardware& hardware);

}  // namespace pc::harlix
