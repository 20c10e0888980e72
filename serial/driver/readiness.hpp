#pragma once
// The wait before each byte: the port's status word is asked until the byte may go or a key
// is waiting (the key is not taken). Between two questions the wait rests on the keyboard for
// as long as the port suggests (the end of the character being sent, or a few milliseconds),
// so it costs no processor and still notices a key at once.
#include "common/console.hpp"
#include "serial/pc/pc_hardware.hpp"
#include "serial/pc/uart_registers.hpp"

namespace pc::serial {

// The last status word: one that may_go accepted, or what the port showed when a key ended
// the wait or the port's device stopped working (each look at the status looks at the device
// too, so that is noticed within the wait).
template <typename MayGo>
uint16_t WaitUntil(Console& console, PcHardware& hardware, int port_index, MayGo&& may_go) {
  for (;;) {
    uint16_t status = hardware.ComLineStatus(port_index);
    if (may_go(status)) return status;
    if (console.KeyWaiting() || hardware.LinkLost()) return status;
    console.WaitForKey(hardware.TimeToNextLook());
  }
}

// The specified wait: until the status word equals PortReady.
inline uint16_t WaitUntilReady(Console& console, PcHardware& hardware, int port_index) {
  return WaitUntil(console, hardware, port_index,
                   [](uint16_t status) { return status == PortReady; });
}

// Bits of the status word: LSR in the high byte, MSR in the low one.
// An empty transmit holding register: off while the device takes no more bytes.
inline constexpr uint16_t kStatusHoldingEmpty = uart::kLsrThre << 8;
// Both transmitter bits (THRE and TEMT): nothing is left to send.
inline constexpr uint16_t kStatusTransmitterEmpty = (uart::kLsrThre | uart::kLsrTemt) << 8;
// LSR bit 7, never set by an 8250: a port that reads all ones is no hardware at all.
inline constexpr uint16_t kStatusNoHardware = uart::kLsrNeverSet << 8;
inline constexpr uint16_t kStatusCts = uart::kMsrCts;

}  // namespace pc::serial
