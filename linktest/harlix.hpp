#pragma once
#include "common/tool.hpp"

namespace pc::harlix {

inline constexpr int kVerdictPolls = 32768;
inline constexpr int kPauseAfterMessageMs = 750;

// Harlix's main flow: the guided cable test with the pocket computer. tool.hardware must be
// set; the arguments are ignored.
int RunHarlix(Tool& tool);

}  // namespace pc::harlix
