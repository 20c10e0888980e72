#pragma once
// The Sharp PC-1360 as a value of the machine type: what it makes of a program line and what
// it holds, from the project's notes on the pocket computer (Lehmayr's PC-1360 pages, the
// PockEmul and PocketTools sources).
#include "basic/machine.hpp"

namespace pc::basic {

// Never blocks (the first call builds the model). The PC-1360.
const Machine& Pc1360();

}  // namespace pc::basic
