#pragma once
#include "common/tool.hpp"

namespace pc::brisko {

// Brisko's main flow: each named file's line endings converted into a .BAS copy (CR or LF
// alone become CR LF) or a .TXT copy (CR LF becomes CR).
int RunBrisko(Tool& tool);

}  // namespace pc::brisko
