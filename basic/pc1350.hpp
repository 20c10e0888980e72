#pragma once
// The Sharp PC-1350 and its group (PC-2500, PC-1450) as values of the machine type: keywords
// of one byte, jump targets kept as digits, from the project's notes on the siblings of the
// PC-1360 (the community tokenizer, Lehmayr's and Duensser's pages).
#include "basic/machine.hpp"

namespace pc::basic {

// Never blocks (the first call builds the model), for all below. The PC-1350: 3,070 bytes
// without a card; what its CE-201M and CE-202M cards leave is not known.
const Machine& Pc1350();
// The PC-2500: the PC-1350's table; its memory is not known.
const Machine& Pc2500();
// The PC-1450: the PC-1350's table; a program only on its card (CE-211M), whose bytes free
// are not known, nor the width its editor takes.
const Machine& Pc1450();

}  // namespace pc::basic
