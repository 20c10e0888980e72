#pragma once
// The wait before each byte: the port's status word is asked until it equals PortReady or a
// key is waiting (the key is not taken). Between two questions the wait rests on the keyboard
// for as long as the port suggests (the end of the character being sent, or a few
// milliseconds), so it costs no processor and still notices a key at once.
#include "common/console.hpp"
#include "serial/pc_hardware.hpp"

namespace pc::serial {

// The last status word: PortReady, or what the port showed when a key ended the wait.
inline uint16_t WaitUntilReady(Console& console, PcHardware& hardware, int port_index) {
  for (;;) {
    uint16_t status = hardware.ComLineStatus(port_index);
    if (status == PortReady) return status;
    if (console.KeyWaiting()) return status;
    console.WaitForKey(hardware.SuggestedWait());
  }
}

// The status word's bit for an empty transmit holding register (LSR bit 5 in the high byte):
// off while the device takes no more bytes.
inline constexpr uint16_t kStatusHoldingEmpty = 0x2000;

}  // namespace pc::serial
