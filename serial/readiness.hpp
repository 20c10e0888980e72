#pragma once
// The wait before each byte: the port's status word is asked until it equals PortReady or a
// key is waiting (the key is not taken). Between two questions the wait rests on the keyboard
// for as long as the port suggests (the end of the character being sent, or a few
// milliseconds), so it costs no processor and still notices a key at once.
#include "common/console.hpp"
#include "serial/pc_hardware.hpp"

namespace pc::serial {

// True when the port showed ready, false when a key ended the wait.
inline bool WaitUntilReady(Console& console, PcHardware& hardware, int port_index) {
  for (;;) {
    if (hardware.ComLineStatus(port_index) == PortReady) return true;
    if (console.KeyWaiting()) return false;
    console.WaitForKey(hardware.SuggestedWait());
  }
}

}  // namespace pc::serial
