#pragma once
// Omblet's copy by passes: a pass starts with one byte that is always copied and runs up to
// the next CR, which is left out.
#include "common/console.hpp"
#include "common/record_file.hpp"

namespace pc::omblet {

// Copies the whole input into output without the CRs that end passes, with a progress dot
// per twentieth of the input's size in passes.
void StripCarriageReturns(RecordFile& input, RecordFile& output, Console& console);

}  // namespace pc::omblet
