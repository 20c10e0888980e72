#include "serial/pc/uart8250.hpp"

namespace pc::serial {

using namespace uart;

std::chrono::nanoseconds CharacterTime(uint16_t divisor, uint8_t line_control) {
  // In half bits, so that 1.5 stop bits (5 data bits with two stop bits) come out exact.
  int data_bits = 5 + (line_control & kLcrWordLength);
  int half_bits = 2 * (1 + data_bits) + ((line_control & kLcrParity) ? 2 : 0);
  half_bits += (line_control & kLcrStopBits) ? (data_bits == 5 ? 3 : 4) : 2;
  int64_t effective_divisor = divisor == 0 ? 65536 : divisor;
  // One bit lasts divisor / 115200 seconds.
  return std::chrono::nanoseconds(half_bits * effective_divisor * 1000000000LL / (2 * 115200));
}

Uart8250::Uart8250(SerialLine& line, std::function<void()> raise_request)
    : line_(line), raise_request_(std::move(raise_request)) {}

bool Uart8250::Working() {
  if (attached_ < 0) {
    attached_ = line_.Attach() ? 1 : 0;
    if (attached_ == 1) {  // the lines as they stand now are no change
      TakeModemLines(line_.GetModemLines());
      msr_ &= static_cast<uint8_t>(~kMsrDeltas);
    }
  }
  return attached_ == 1 && line_.Working();
}

uint8_t Uart8250::Read(uint16_t offset) {
  if (!Working()) return 0xFF;  // no hardware answers: the bus floats high
  uint8_t value = 0xFF;
  switch (offset) {
    case kRbr:  // DLL while the divisor latch is on
      if (Dlab()) return dll_;
      value = rbr_;
      lsr_ &= static_cast<uint8_t>(~kLsrDr);
      break;
    case kIer:  // DLM while the divisor latch is on
      return Dlab() ? dlm_ : ier_;
    case kIir:  // reading an identified THR-empty interrupt clears it
      value = DeriveIir();
      if (value == kIirThre) thre_interrupt_ = false;
      break;
    case kLcr:
      return lcr_;
    case kMcr:
      return mcr_;
    case kLsr:  // error bits clear on read
      value = lsr_;
      lsr_ &= static_cast<uint8_t>(~kLsrErrors);
      break;
    case kMsr:  // delta bits clear on read
      value = msr_;
      msr_ &= static_cast<uint8_t>(~kMsrDeltas);
      break;
    default:
      return scratch_;
  }
  UpdateInterrupts();
  return value;
}

void Uart8250::Write(uint16_t offset, uint8_t value) {
  if (!Working()) return;
  switch (offset) {
    case kThr:
      if (Dlab()) {
        dll_ = value;
        ApplyFormat();
        return;
      }
      thre_interrupt_ = false;
      if (Loopback()) {  // THR to RBR at once: the holding register is empty again
        if (lsr_ & kLsrDr) lsr_ |= kLsrOe;
        rbr_ = value;
        lsr_ |= kLsrDr;
        if (ier_ & kIerThre) thre_interrupt_ = true;
      } else {
        line_.Send(value);
        lsr_ &= static_cast<uint8_t>(~(kLsrThre | kLsrTemt));
      }
      break;
    case kIer:
      if (Dlab()) {
        dlm_ = value;
        ApplyFormat();
        return;
      }
      ier_ = value & 0x0F;
      if ((ier_ & kIerThre) && (lsr_ & kLsrThre)) thre_interrupt_ = true;
      break;
    case kLcr:
      lcr_ = value;
      ApplyFormat();
      break;
    case kMcr:
      mcr_ = value & 0x1F;
      ApplyModemControl();
      if (Loopback()) {  // DTR to DSR, RTS to CTS, OUT1 to RI, OUT2 to DCD
        TakeModemLines({.cts = (mcr_ & kMcrRts) != 0,
                        .dsr = (mcr_ & kMcrDtr) != 0,
                        .ri = (mcr_ & kMcrOut1) != 0,
                        .dcd = (mcr_ & kMcrOut2) != 0});
      }
      break;
    case kScratch:
      scratch_ = value;
      return;
    default:  // FCR (none on the 8250), LSR and MSR writes are factory tests
      return;
  }
  UpdateInterrupts();
}

void Uart8250::Poll() {
  if (!Attached() || !line_.Working()) return;
  line_.MoveHeldBytes();
  TransmitterState transmitter = line_.Transmitter();
  if (!(lsr_ & kLsrDr) || Loopback()) {
    // Without a FIFO a byte waits in the line until the receive buffer is free again.
    uint8_t byte;
    if (!Loopback() && line_.Receive(&byte)) {
      rbr_ = byte;
      lsr_ |= kLsrDr;
    }
  }
  if (!(lsr_ & kLsrThre) && transmitter.holding_empty && !Loopback()) {
    lsr_ |= kLsrThre;
    if (ier_ & kIerThre) thre_interrupt_ = true;
  }
  if (transmitter.all_sent) {
    lsr_ |= kLsrTemt;
  } else {
    lsr_ &= static_cast<uint8_t>(~kLsrTemt);
  }
  LineEvents events = line_.TakeEvents();
  if (events.overrun) lsr_ |= kLsrOe;
  if (events.parity) lsr_ |= kLsrPe;
  if (events.framing) lsr_ |= kLsrFe;
  if (events.line_break) lsr_ |= kLsrBi;
  if (!Loopback()) {
    TakeModemLines(line_.GetModemLines());
    // A change the driver counted latches its delta bit even when the line is back where
    // it was.
    if (events.cts_changed) msr_ |= kMsrDcts;
    if (events.dsr_changed) msr_ |= kMsrDdsr;
    if (events.ri_trailing_edge) msr_ |= kMsrTeri;
    if (events.dcd_changed) msr_ |= kMsrDdcd;
  }
  UpdateInterrupts();
}

void Uart8250::ApplyFormat() {
  // The device takes the new format once the divisor latch is closed again, so that the
  // steps of setting a speed never reach it as formats of their own.
  if (Dlab()) return;
  uint16_t divisor = static_cast<uint16_t>(dll_ | (dlm_ << 8));
  uint8_t format = lcr_ & static_cast<uint8_t>(~kLcrDlab);
  if (divisor == configured_divisor_ && format == configured_format_) return;
  configured_divisor_ = divisor;
  configured_format_ = format;
  line_.Configure(divisor, format);
}

void Uart8250::ApplyModemControl() {
  // In loopback the modem outputs are held inactive.
  bool dtr = !Loopback() && (mcr_ & kMcrDtr);
  bool rts = !Loopback() && (mcr_ & kMcrRts);
  int state = (dtr ? 1 : 0) | (rts ? 2 : 0);
  if (state == configured_modem_) return;
  configured_modem_ = state;
  line_.SetModemControl(dtr, rts);
}

void Uart8250::TakeModemLines(const ModemLines& lines) {
  uint8_t old_state = msr_;
  uint8_t state = static_cast<uint8_t>((lines.cts ? kMsrCts : 0) | (lines.dsr ? kMsrDsr : 0) |
                                       (lines.ri ? kMsrRi : 0) | (lines.dcd ? kMsrDcd : 0));
  uint8_t deltas = msr_ & kMsrDeltas;
  if ((old_state ^ state) & kMsrCts) deltas |= kMsrDcts;
  if ((old_state ^ state) & kMsrDsr) deltas |= kMsrDdsr;
  if ((old_state & kMsrRi) && !(state & kMsrRi)) deltas |= kMsrTeri;  // trailing edge
  if ((old_state ^ state) & kMsrDcd) deltas |= kMsrDdcd;
  msr_ = static_cast<uint8_t>(state | deltas);
}

uint8_t Uart8250::DeriveIir() const {
  if ((ier_ & kIerLine) && (lsr_ & kLsrErrors)) return kIirLine;
  if ((ier_ & kIerReceived) && (lsr_ & kLsrDr)) return kIirReceived;
  if ((ier_ & kIerThre) && thre_interrupt_) return kIirThre;
  if ((ier_ & kIerModem) && (msr_ & kMsrDeltas)) return kIirModem;
  return kIirNone;
}

void Uart8250::UpdateInterrupts() {
  // OUT2 lets the UART's interrupt reach the controller; the controller sees only edges.
  bool output = DeriveIir() != kIirNone && (mcr_ & kMcrOut2);
  if (output && !interrupt_output_) raise_request_();
  interrupt_output_ = output;
}

}  // namespace pc::serial
