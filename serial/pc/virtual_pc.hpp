#pragma once
// A virtual PC that provides the hardware interface on a host: 256 interrupt vectors, an 8259
// interrupt controller, two 8250 UARTs attached to serial lines, and the BIOS serial service.
// Interrupts are delivered synchronously, without threads: whenever the main flow calls a
// hardware service, received bytes raise the UART's interrupt and the routine bound at the
// vector runs, when the controller line is unmasked, OUT2 is on and the UART enables it.
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "base/clock.hpp"
#include "serial/pc/board.hpp"
#include "serial/pc/pc_hardware.hpp"
#include "serial/pc/serial_line.hpp"
#include "serial/pc/uart8250.hpp"

namespace pc::serial {

class Pic8259 {
 public:
  uint8_t Mask() const { return mask_; }
  void SetMask(uint8_t mask) { mask_ = mask; }
  void Request(int line) { requests_ |= static_cast<uint8_t>(1 << line); }
  void EndOfInterrupt();  // clears the highest-priority line in service
  // The line to serve now, or -1: requested, unmasked, and nothing of equal or higher
  // priority in service.
  int Pending() const;
  void Acknowledge(int line);
  uint8_t Requests() const { return requests_; }

 private:
  uint8_t mask_ = 0xB8;  // as a PC leaves it: timer, keyboard and cascade open
  uint8_t requests_ = 0;
  uint8_t in_service_ = 0;
};

class VirtualPc final : public PcHardware {
 public:
  // clock: the host's steady clock, or a test's.
  VirtualPc(SerialLine& com1, SerialLine& com2, const Clock& clock = HostSteadyClock());
  ~VirtualPc() override;  // gives the lines back

  uint8_t PortIn(uint16_t address) override;
  void PortOut(uint16_t address, uint8_t value) override;
  FarAddress GetVector(uint8_t number) override { return vectors_[number]; }
  void SetVector(uint8_t number, FarAddress address) override { vectors_[number] = address; }
  void EnableInterrupts() override { interrupts_enabled_ = true; }
  uint16_t BiosComInit(uint8_t port_index, uint8_t parameters) override;
  uint16_t ComLineStatus(int port_index) override;
  FarAddress AddressOf(std::function<void()> routine) override;
  std::chrono::microseconds TimeToNextLook() override;
  void WaitForInterrupt() override;
  bool LinkLost() override;
  bool HasModemLines(int port_index) override;
  bool NeverOpened(int port_index) override;
  LineDamage DamageCounts(int port_index) override;
  Duration Now() override { return clock_.Now(); }

  Pic8259& Pic() { return pic_; }
  static FarAddress DefaultVector(int number);

 private:
  // Takes in what the lines did and runs the interrupt routines that are due.
  void Service();
  Uart8250* UartAt(uint16_t address, uint16_t* offset);
  SerialLine* LineToWaitOn();

  const Clock& clock_;
  std::array<SerialLine*, board::kSerialPorts> lines_;
  std::array<std::unique_ptr<Uart8250>, board::kSerialPorts> uarts_;
  Pic8259 pic_;
  std::array<FarAddress, 256> vectors_{};
  std::map<FarAddress, std::function<void()>> routines_;
  FarAddress next_routine_ = 0x13600000;
  bool interrupts_enabled_ = true;
  int routine_depth_ = 0;
};

}  // namespace pc::serial
