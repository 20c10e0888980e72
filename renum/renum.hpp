#pragma once
// renum's main flow: the options, the suite's file list, and for each file its renumbering,
// the question before it is replaced and the result line.
#include "common/tool.hpp"

namespace pc::renum {

// Exit code: 0 when every file was renumbered or had nothing to renumber, 1 when one was
// refused, 2 for a usage error (said before anything else).
int RunRenum(Tool& tool);

}  // namespace pc::renum
