#pragma once
// The PC's scan codes for special keys, as its BIOS gives them: the cursor block and the
// function keys, plain or with Shift, Ctrl or Alt, and Alt with an ordinary key. Both hosts'
// keyboards are translated into them.
#include <cstdint>

namespace pc {

enum Modifier { kPlain, kShift, kAlt, kCtrl };
enum NavKey { kUp, kDown, kRight, kLeft, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kNavCount };

int NavScan(NavKey key, Modifier modifier);
// F1 to F12 (number 1 to 12) with a modifier.
int FunctionScan(int number, Modifier modifier);
// Alt with an ordinary key; 0 where the PC has none.
int AltScan(uint8_t c);

}  // namespace pc
