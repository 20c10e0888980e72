#include "serial/pc/virtual_pc.hpp"

#include "base/stop_signals.hpp"
#include "serial/pc/board.hpp"

namespace pc::serial {

void Pic8259::EndOfInterrupt() {
  for (int line = 0; line < 8; ++line) {
    if (in_service_ & (1 << line)) {
      in_service_ &= static_cast<uint8_t>(~(1 << line));
      return;
    }
  }
}

int Pic8259::Pending() const {
  for (int line = 0; line < 8; ++line) {
    if (in_service_ & (1 << line)) return -1;  // this or a higher priority is being served
    if ((requests_ & (1 << line)) && !(mask_ & (1 << line))) return line;
  }
  return -1;
}

void Pic8259::Acknowledge(int line) {
  requests_ &= static_cast<uint8_t>(~(1 << line));
  in_service_ |= static_cast<uint8_t>(1 << line);
}

namespace {
using namespace board;
constexpr uint16_t kBiosDivisor[8] = {1047, 768, 384, 192, 96, 48, 24, 12};
// Interrupts served in one service at most, so that a line that never stops sending cannot
// hold the main flow (more than a receive ring of the driver holds, several times over).
constexpr int kMostInterruptsPerService = 12000;
}  // namespace

FarAddress VirtualPc::DefaultVector(int number) {
  return 0xF0000000u | static_cast<uint32_t>(0x1000 + number * 4);
}

VirtualPc::VirtualPc(SerialLine& com1, SerialLine& com2, const Clock& clock)
    : clock_(clock), lines_{&com1, &com2} {
  static_assert(kSerialPorts == 2, "the constructor takes one line for each port of the board");
  for (int n = 0; n < 256; ++n) vectors_[n] = DefaultVector(n);
  for (int p = 0; p < kSerialPorts; ++p)
    uarts_[p] = std::make_unique<Uart8250>(*lines_[p], [this, p] { pic_.Request(kUartIrq[p]); });
}

VirtualPc::~VirtualPc() {
  for (SerialLine* line : lines_) line->Release();
}

Uart8250* VirtualPc::UartAt(uint16_t address, uint16_t* offset) {
  for (int p = 0; p < kSerialPorts; ++p) {
    if (address >= kUartBase[p] && address < kUartBase[p] + kUartRegisters) {
      *offset = static_cast<uint16_t>(address - kUartBase[p]);
      return uarts_[p].get();
    }
  }
  return nullptr;
}

void VirtualPc::Service() {
  if (routine_depth_ > 0) return;  // a routine's own port accesses deliver nothing
  for (auto& uart : uarts_) uart->Poll();
  for (int served = 0; served < kMostInterruptsPerService && interrupts_enabled_; ++served) {
    int line = pic_.Pending();
    if (line < 0) break;
    auto routine = routines_.find(vectors_[kFirstIrqVector + line]);
    if (routine == routines_.end()) break;  // nobody serves it: it stays requested
    pic_.Acknowledge(line);
    interrupts_enabled_ = false;
    ++routine_depth_;
    routine->second();
    --routine_depth_;
    interrupts_enabled_ = true;  // IRET
    for (auto& uart : uarts_) uart->Poll();
  }
}

uint8_t VirtualPc::PortIn(uint16_t address) {
  Service();
  if (address == kPicMaskPort) return pic_.Mask();
  if (address == kPicCommandPort) return pic_.Requests();
  uint16_t offset;
  Uart8250* uart = UartAt(address, &offset);
  return uart ? uart->Read(offset) : 0xFF;
}

void VirtualPc::PortOut(uint16_t address, uint8_t value) {
  if (address == kPicMaskPort) {
    pic_.SetMask(value);
  } else if (address == kPicCommandPort) {
    if (value == kPicEndOfInterrupt) pic_.EndOfInterrupt();
  } else {
    uint16_t offset;
    if (Uart8250* uart = UartAt(address, &offset)) uart->Write(offset, value);
  }
  // After the write, so that what it enabled (a mask bit, IER, OUT2) is served at once; the
  // lines are looked at once per write.
  Service();
}

uint16_t VirtualPc::BiosComInit(uint8_t port_index, uint8_t parameters) {
  if (port_index > 1) return 0xFFFF;
  Uart8250& uart = *uarts_[port_index];
  // As a PC BIOS does it: divisor with the latch on, then the format, then IER cleared.
  uint16_t divisor = kBiosDivisor[parameters >> 5];
  uart.Write(uart::kLcr, uart::kLcrDlab);
  uart.Write(uart::kDll, static_cast<uint8_t>(divisor & 0xFF));
  uart.Write(uart::kDlm, static_cast<uint8_t>(divisor >> 8));
  uart.Write(uart::kLcr, parameters & 0x1F);
  uart.Write(uart::kIer, 0);
  return ComLineStatus(port_index);
}

uint16_t VirtualPc::ComLineStatus(int port_index) {
  CheckStop();
  Service();
  if (port_index < 0 || port_index > 1) return 0xFFFF;  // no such port: nothing answers
  Uart8250& uart = *uarts_[port_index];
  uint8_t line_status = uart.Read(uart::kLsr);
  uint8_t modem_status = uart.Read(uart::kMsr);
  return static_cast<uint16_t>((line_status << 8) | modem_status);
}

FarAddress VirtualPc::AddressOf(std::function<void()> routine) {
  FarAddress address = next_routine_;
  next_routine_ += 0x10;
  routines_[address] = std::move(routine);
  return address;
}

SerialLine* VirtualPc::LineToWaitOn() {
  SerialLine* best = nullptr;
  std::chrono::microseconds shortest = std::chrono::microseconds::max();
  for (int p = 0; p < kSerialPorts; ++p) {
    if (!uarts_[p]->Attached()) continue;
    auto wait = lines_[p]->TimeToNextLook();
    if (wait < shortest) {
      shortest = wait;
      best = lines_[p];
    }
  }
  return best;
}

std::chrono::microseconds VirtualPc::TimeToNextLook() {
  SerialLine* line = LineToWaitOn();
  return line ? line->TimeToNextLook() : std::chrono::microseconds(5000);
}

void VirtualPc::WaitForInterrupt() {
  CheckStop();
  if (SerialLine* line = LineToWaitOn()) line->WaitOnDevice(line->TimeToNextLook());
}

LineDamage VirtualPc::DamageCounts(int port_index) {
  if (port_index < 0 || port_index >= kSerialPorts || !uarts_[port_index]->Attached()) return {};
  return lines_[port_index]->Damage();
}

bool VirtualPc::HasModemLines(int port_index) {
  if (port_index < 0 || port_index >= kSerialPorts || !uarts_[port_index]->Attached()) return true;
  return lines_[port_index]->HasModemLines();
}

bool VirtualPc::NeverOpened(int port_index) {
  return port_index >= 0 && port_index < kSerialPorts && uarts_[port_index]->AttachFailed();
}

bool VirtualPc::LinkLost() {
  for (int p = 0; p < kSerialPorts; ++p)
    if (uarts_[p]->Attached() && !lines_[p]->Working()) return true;
  return false;
}

}  // namespace pc::serial
