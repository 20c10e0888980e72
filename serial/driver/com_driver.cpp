/*
 * Drives the PC's serial ports through PcHardware, receiving by interrupt and sending by polling.
 * Opening a port saves its registers and vector, hooks the receive handler and then sets the line
 * through the BIOS. From then on the handler puts arriving bytes into the port's ring and ComTake
 * removes the oldest, lowering and raising RTS as the ring fills and drains. Both change the
 * ring's count and the RTS flag, so ComTake masks the port's interrupt while it does. ComRestore
 * puts the saved state back, and the destructor calls it.
 */
#include "serial/driver/com_driver.hpp"

namespace pc::serial {

using namespace uart;

// Each handler captures this and its port number, so the driver must stay at its address while a
// vector points to a handler.
ComDriver::ComDriver(PcHardware& hardware) : hardware_(hardware) {
  for (int p = 0; p < kPortCount; ++p)
    handler_address_[p] = hardware_.AddressOf([this, p] { ComReceiveHandler(p); });
}

ComDriver::~ComDriver() {
  ComRestore();
}

void ComDriver::SetBits(uint16_t address, uint8_t bits) {
  hardware_.PortOut(address, static_cast<uint8_t>(hardware_.PortIn(address) | bits));
}

void ComDriver::ClearBits(uint16_t address, uint8_t bits) {
  hardware_.PortOut(address, static_cast<uint8_t>(hardware_.PortIn(address) & ~bits));
}

void ComDriver::ComDriverInit() {
  for (int p = 0; p < kPortCount; ++p) {
    ports_[p].SavedVector = hardware_.GetVector(kPortVector[p]);
    ports_[p].RxHead = 1;
    ports_[p].RxCount = 0;
  }
}

void ComDriver::ComOpen(char port_character, int16_t speed, int16_t stop_bits, int16_t data_bits,
                        char parity_letter) {
  if (port_character != '1' && port_character != '2') return;  // no such port: nothing to open
  int p = port_character - '1';
  ComInstall(p);
  params_[p].Baud = speed;
  params_[p].DataBits = data_bits;
  params_[p].StopBits = stop_bits;
  switch (parity_letter) {
    case 'e':
    case 'E':
      params_[p].ParityCode = 1;
      break;
    case 'o':
    case 'O':
      params_[p].ParityCode = 0;
      break;
    case 'n':
    case 'N':
      params_[p].ParityCode = 2;
      break;
    default:  // the port keeps its parity
      break;
  }
  ComSetLine(p, params_[p].Baud, params_[p].DataBits, params_[p].StopBits, params_[p].ParityCode);
}

void ComDriver::ComInstall(int p) {
  const uint16_t base = ComPortBase(p);
  hardware_.PortIn(base + kRbr);  // a pending byte and latched line errors are cleared
  hardware_.PortIn(base + kLsr);
  saved_[p].Ier = hardware_.PortIn(base + kIer);
  saved_[p].Lcr = hardware_.PortIn(base + kLcr);
  saved_[p].Mcr = hardware_.PortIn(base + kMcr);
  // With DLAB set, the addresses of RBR and IER reach the divisor latch instead. IER therefore has
  // to be read before this and the divisor after it.
  SetBits(base + kLcr, kLcrDlab);
  saved_[p].Dll = hardware_.PortIn(base + kDll);
  saved_[p].Dlm = hardware_.PortIn(base + kDlm);
  ClearBits(base + kLcr, kLcrDlab);
  // Keeps just this port's mask bit: with an enable mask of 0xEF, a PIC mask of 0xB8 gives 0x10.
  saved_[p].MaskBit = static_cast<uint8_t>(hardware_.PortIn(kPicMask) & ~kPortEnableMask[p]);
  ports_[p].RxHead = 1;
  ports_[p].RxCount = 0;
  rts_held_off_[p] = false;
  dropped_[p] = 0;
  ports_[p].SavedVector = hardware_.GetVector(kPortVector[p]);
  // The vector must lead to the handler before the PIC and the UART let an interrupt through.
  hardware_.SetVector(kPortVector[p], handler_address_[p]);
  installed_[p] = true;
  hardware_.PortOut(kPicMask,
                    static_cast<uint8_t>(hardware_.PortIn(kPicMask) & kPortEnableMask[p]));
  // On a PC, OUT2 connects the UART's interrupt line to the PIC; without it no receive interrupt
  // arrives.
  hardware_.PortOut(base + kMcr, kMcrDtr | kMcrRts | kMcrOut1 | kMcrOut2);
  ClearBits(base + kLcr, kLcrDlab);
  hardware_.PortOut(base + kIer, kIerReceived);  // interrupt on received data only
}

// Packs the settings as the BIOS takes them. Speed code 4, no parity, 1 stop bit and 8 data bits
// give 4 * 32 + 0 + 0 + 3 = 0x83. Any stop count but 2 means 1, and any data size but 7 means 8.
uint8_t ComDriver::LineParameterByte(int16_t speed, int16_t data_bits, int16_t stop_bits,
                                     uint8_t parity_code) {
  int speed_code = SpeedCode(speed);
  int parity_bits = parity_code == 0 ? 0b01 : parity_code == 1 ? 0b11 : 0b00;
  int stop_bit = stop_bits == 2 ? 1 : 0;
  int word_bits = data_bits == 7 ? 0b10 : 0b11;
  return static_cast<uint8_t>(speed_code * 32 + parity_bits * 8 + stop_bit * 4 + word_bits);
}

void ComDriver::ComSetLine(int p, int16_t speed, int16_t data_bits, int16_t stop_bits,
                           uint8_t parity_code) {
  const uint16_t base = ComPortBase(p);
  uint8_t ier = hardware_.PortIn(base + kIer);
  hardware_.BiosComInit(static_cast<uint8_t>(p),
                        LineParameterByte(speed, data_bits, stop_bits, parity_code));
  hardware_.PortOut(base + kIer, ier);  // the BIOS cleared it; the receive interrupt stays on
}

void ComDriver::ComRtsOff(int p) {
  const uint16_t mcr = ComPortBase(p) + kMcr;
  hardware_.PortOut(mcr, static_cast<uint8_t>(hardware_.PortIn(mcr) & ~kMcrRts));
}

void ComDriver::ComReceiveHandler(int p) {
  // Acknowledged first, so that other interrupts can be served while this handler still runs.
  hardware_.PortOut(kPicCommand, kEndOfInterrupt);
  hardware_.EnableInterrupts();
  uint8_t byte = hardware_.PortIn(ComPortBase(p) + kRbr);
  ComPortState& port = ports_[p];
  if (port.RxCount < RxRingSize) {
    // Tested before the byte is stored: RTS falls while slots are still free for bytes the sender
    // has already started.
    if (port.RxCount > RtsHoldOffLevel) {
      ComRtsOff(p);
      rts_held_off_[p] = true;  // ComTake raises RTS again once the ring has room
    }
    // RxHead counts from 1 and names the next free slot, hence the - 1 here and the wrap back to
    // 1.
    port.RxRing[port.RxHead - 1] = byte;
    ++port.RxCount;
    ++port.RxHead;
    if (port.RxHead > RxRingSize) port.RxHead = 1;
  } else {
    // A full ring drops the byte; it has been read all the same, which clears the receiver.
    // It is counted, for a receiver that reports damaged transfers.
    ++dropped_[p];
  }
}

void ComDriver::ComSend(uint8_t byte) {
  if (ActivePort >= kPortCount) return;  // no such port
  const uint16_t base = ComPortBase(ActivePort);
  while ((hardware_.PortIn(base + kLsr) & kLsrThre) == 0) hardware_.WaitForInterrupt();
  hardware_.PortOut(base + kThr, byte);
}

std::optional<uint8_t> ComDriver::ComTake(int p) {
  if (p < 0 || p >= kPortCount || !installed_[p]) return std::nullopt;
  ComPortState& port = ports_[p];
  if (port.RxCount == 0) return std::nullopt;  // a byte stored meanwhile waits for the next call
  const uint8_t mask = hardware_.PortIn(kPicMask);
  // The handler also changes RxCount, so it must not run between the reads and the decrement
  // below.
  hardware_.PortOut(kPicMask, static_cast<uint8_t>(mask | ~kPortEnableMask[p]));  // held off
  // The oldest byte lies RxCount slots behind RxHead, wrapping at the start. In a ring of 100,
  // head 3 and count 5 give -2, so slot 98.
  int oldest = port.RxHead - port.RxCount;
  if (oldest < 1) oldest += RxRingSize;
  uint8_t byte = port.RxRing[oldest - 1];
  --port.RxCount;
  if (rts_held_off_[p] && port.RxCount <= RtsResumeLevel) {
    SetBits(ComPortBase(p) + kMcr, kMcrRts);
    rts_held_off_[p] = false;
  }
  hardware_.PortOut(kPicMask, mask);
  return byte;
}

// Ports not installed are skipped, so a second call, such as the destructor's, changes nothing.
void ComDriver::ComRestore() {
  for (int p = 0; p < kPortCount; ++p) {
    if (!installed_[p]) continue;
    installed_[p] = false;
    const uint16_t base = ComPortBase(p);
    const ComSavedRegs& saved = saved_[p];
    // First silence the port, so that no interrupt can reach the handler that goes away.
    hardware_.PortOut(base + kIer, saved.Ier);
    // Other devices' mask bits stay as they are now; just this port's bit returns to its saved
    // value.
    hardware_.PortOut(
        kPicMask,
        static_cast<uint8_t>((hardware_.PortIn(kPicMask) & kPortEnableMask[p]) | saved.MaskBit));
    hardware_.SetVector(kPortVector[p], ports_[p].SavedVector);
    hardware_.PortOut(base + kMcr, saved.Mcr);
    // DLAB opens the divisor latch for the next two writes; the last write then restores the saved
    // LCR whole.
    hardware_.PortOut(base + kLcr, static_cast<uint8_t>(saved.Lcr | kLcrDlab));
    hardware_.PortOut(base + kDll, saved.Dll);
    hardware_.PortOut(base + kDlm, saved.Dlm);
    hardware_.PortOut(base + kLcr, saved.Lcr);
  }
}

}  // namespace pc::serial
