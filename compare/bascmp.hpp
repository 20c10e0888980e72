#pragma once
// bascmp's main flow: two program texts read as the pocket computer stores them (the model
// and the charset of varnel.ini), compared line number by line number.
#include "common/tool.hpp"

namespace pc::bascmp {

// Exit code: 0 when the machine would hold the same program of both files, 1 when it would
// not, 2 for a bad option or a file that cannot be read (said on standard error). Never
// writes a file.
int RunBascmp(Tool& tool);

}  // namespace pc::bascmp
