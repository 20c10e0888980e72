#pragma once
// The Sharp PC-1360 as a value of the machine type: what it makes of a program line and what
// it holds, from the project's notes on the pocket computer (Lehmayr's PC-1360 pages, the
// PockEmul and PocketTools sources).
#include "basic/machine.hpp"

namespace pc::basic {

// Never blocks (the first call builds the model), for all below. The PC-1360.
const Machine& Pc1360();
// The models that store a program as the PC-1360 does, under their own names: the PC-1475
// (the PC-1360's cards, not confirmed), the PC-1470U, PC-1360K, PC-1365 and PC-1365K (memory
// not known). Their speeds are not known.
const Machine& Pc1475();
const Machine& Pc1470U();
const Machine& Pc1360K();
const Machine& Pc1365();
const Machine& Pc1365K();

}  // namespace pc::basic
