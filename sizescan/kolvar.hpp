#pragma once
#include "common/tool.hpp"

namespace pc::kolvar {

inline constexpr const char* kSizeLogName = "prglist.txt";

// Kolvar's main flow: each named BASIC program's size on the PC-1360 and keyword count,
// shown on the screen and appended to the size log.
int RunKolvar(Tool& tool);

}  // namespace pc::kolvar
