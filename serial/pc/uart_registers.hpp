#pragma once
// The 8250 UART's registers: offsets from the port's I/O base and the names of their bits,
// shared by the COM driver and the UART model.
#include <cstdint>

namespace pc::serial::uart {

// Offsets. DLL and DLM take the places of RBR/THR and IER while LCR's divisor latch bit is on.
inline constexpr uint16_t kRbr = 0, kThr = 0, kDll = 0, kIer = 1, kDlm = 1, kIir = 2, kLcr = 3,
                          kMcr = 4, kLsr = 5, kMsr = 6, kScratch = 7;

// IER: which conditions raise the interrupt.
inline constexpr uint8_t kIerReceived = 0x01, kIerThre = 0x02, kIerLine = 0x04, kIerModem = 0x08;
// IIR: the pending interrupt of highest priority (kIirNone: none).
inline constexpr uint8_t kIirNone = 0x01, kIirModem = 0x00, kIirThre = 0x02, kIirReceived = 0x04,
                         kIirLine = 0x06;
// LCR: word length (bits 0-1), stop bits (2), parity (3-5), break (6), divisor latch (7).
inline constexpr uint8_t kLcrWordLength = 0x03, kLcrStopBits = 0x04, kLcrParity = 0x08,
                         kLcrEvenParity = 0x10, kLcrBreak = 0x40, kLcrDlab = 0x80;
// MCR: modem control outputs and loopback.
inline constexpr uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut1 = 0x04, kMcrOut2 = 0x08,
                         kMcrLoop = 0x10;
// LSR: data ready, line errors, transmitter state.
inline constexpr uint8_t kLsrDr = 0x01, kLsrOe = 0x02, kLsrPe = 0x04, kLsrFe = 0x08, kLsrBi = 0x10,
                         kLsrThre = 0x20, kLsrTemt = 0x40;
inline constexpr uint8_t kLsrErrors = kLsrOe | kLsrPe | kLsrFe | kLsrBi;
inline constexpr uint8_t kLsrNeverSet = 0x80;  // always 0 on an 8250: set only where none answers
// MSR: delta bits (low half, cleared on read) and line states (high half).
inline constexpr uint8_t kMsrDcts = 0x01, kMsrDdsr = 0x02, kMsrTeri = 0x04, kMsrDdcd = 0x08,
                         kMsrCts = 0x10, kMsrDsr = 0x20, kMsrRi = 0x40, kMsrDcd = 0x80;
inline constexpr uint8_t kMsrDeltas = 0x0F;

}  // namespace pc::serial::uart
