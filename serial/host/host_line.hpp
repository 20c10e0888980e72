#pragma once
// A host serial device behind a virtual UART: opened only when the program first touches
// the UART, put in raw mode, the line format and DTR/RTS mapped onto it, and given back as it
// was when the port is released. A device that cannot be opened is named once on standard
// error and behaves as absent hardware; one without modem lines (a pseudo-terminal) reports
// CTS and DCD on, DSR and RI off. Line errors and modem line changes come from the device
// driver's counters where it keeps them. A device that stops working (unplugged, the far end
// closed) is said once on standard error and behaves as absent hardware from then on. No
// call waits without a bound: a byte the device has no room for waits here, and giving the
// device back waits for queued bytes only while they leave.
#include <cstdint>
#include <memory>
#include <string>

#include "base/clock.hpp"
#include "host/serial_device.hpp"
#include "serial/pc/serial_line.hpp"

namespace pc::serial {

class HostLine final : public SerialLine {
 public:
  // port_name: "COM1" or "COM2", for messages. clock: the one the program's waits use.
  HostLine(std::string port_name, std::string device_path, const Clock& clock = HostSteadyClock());
  ~HostLine() override;

  bool Attach() override;
  void Configure(uint16_t divisor, uint8_t line_control) override;
  void SetModemControl(bool dtr, bool rts) override;
  void Send(uint8_t byte) override;
  void MoveHeldBytes() override;
  TransmitterState Transmitter() override;
  bool Receive(uint8_t* byte) override;
  ModemLines GetModemLines() override;
  LineEvents TakeEvents() override;
  LineDamage Damage() override;
  bool Working() override;
  std::chrono::microseconds TimeToNextLook() override;
  void WaitOnDevice(std::chrono::microseconds longest) override;
  void Release() override;

  bool HasModemLines() const override;
  // System calls made for status queries and transfers, for the benchmark.
  uint64_t SystemCalls() const;

 private:
  struct State;
  void NoteFailure(int error);
  void DrainBounded();
  void HandOverHeldByte();
  bool DeviceWorking() const;

  const Clock& clock_;
  std::string port_name_;
  std::string device_path_;
  SerialDevice device_;
  std::unique_ptr<State> state_;
};

// The host device for a port index: the environment variable COM1 or COM2, else the host's
// first or second serial port.
std::string DevicePathFor(int port_index);

}  // namespace pc::serial
