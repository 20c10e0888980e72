#pragma once
// The board of the PC that the virtual PC models: where each serial port's UART sits on the
// I/O bus and which interrupt line it raises, and the interrupt controller's ports. This
// table alone owns them for the model (the COM driver keeps its own, as the original program
// had them).
#include <cstdint>

namespace pc::serial::board {

inline constexpr int kSerialPorts = 2;
inline constexpr uint16_t kUartBase[kSerialPorts] = {0x3F8, 0x2F8};  // COM1, COM2
inline constexpr int kUartIrq[kSerialPorts] = {4, 3};                // IRQ4, IRQ3
inline constexpr int kUartRegisters = 8;                             // ports per UART

inline constexpr uint16_t kPicCommandPort = 0x20;
inline constexpr uint16_t kPicMaskPort = 0x21;
inline constexpr uint8_t kPicEndOfInterrupt =
    0x20;                                  // non-specific EOI, written to the command port
inline constexpr int kFirstIrqVector = 8;  // IRQ0 to IRQ7 are vectors 8 to 15

}  // namespace pc::serial::board
