#pragma once
#include "common/tool.hpp"
#include "serial/pc/pc_hardware.hpp"

namespace pc::empfang {

// Empfang's main flow: each named file received from the pocket computer (SAVE "COM:" or
// PRINT #1), on the PC that hardware stands for. Every name is checked and asked about first;
// then each file ends at the end-of-file byte, after the idle time, or at a key: a key is the
// user's choice to stop, so what arrived until then is saved (and the later names are
// skipped). A file replaces the name only when it ended; received bytes are never thrown
// away (what cannot take the name's place stays beside it as NAME.received). Exit code 1 when
// a byte arrived damaged or the serial device stopped working, 0 otherwise.
int RunEmpfang(Tool& tool, serial::PcHardware& hardware);

}  // namespace pc::empfang
