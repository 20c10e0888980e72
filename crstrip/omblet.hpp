#pragma once
#include "common/tool.hpp"

namespace pc::omblet {

// Omblet's main flow: a .txt copy of each named file without the CRs that end its passes.
int RunOmblet(Tool& tool);

}  // namespace pc::omblet
