#pragma once
#include "common/tool.hpp"

namespace pc::varnel {

// Varnel's main flow: each named file sent byte by byte to the pocket computer, each byte
// only when the port's status shows it ready. tool.hardware must be set.
int RunVarnel(Tool& tool);

}  // namespace pc::varnel
