#pragma once
// What stands at the far end of a virtual UART: a host serial device, or a scripted line in
// tests. The UART model maps its registers onto these operations.
#include <chrono>
#include <cstdint>

#include "serial/pc/line_damage.hpp"

namespace pc::serial {

struct ModemLines {
  bool cts = false;
  bool dsr = false;
  bool ri = false;
  bool dcd = false;
  bool operator==(const ModemLines&) const = default;
};

// What the device's driver counted since the last look: line errors, and modem line changes
// (also those that came and went between two looks, which a sample of the lines misses).
struct LineEvents {
  bool overrun = false;
  bool parity = false;
  bool framing = false;
  bool line_break = false;
  bool cts_changed = false;
  bool dsr_changed = false;
  bool ri_trailing_edge = false;
  bool dcd_changed = false;
};

struct TransmitterState {
  bool holding_empty = true;  // a new byte may be written
  bool all_sent = true;       // nothing is left to go out on the wire
};

class SerialLine {
 public:
  virtual ~SerialLine() = default;

  // The program touches the UART for the first time. false: no hardware there.
  virtual bool Attach() = 0;
  // Divisor of the 1.8432 MHz clock / 16 and the line control register's format bits.
  virtual void Configure(uint16_t divisor, uint8_t line_control) = 0;
  virtual void SetModemControl(bool dtr, bool rts) = 0;
  virtual void Send(uint8_t byte) = 0;
  virtual TransmitterState Transmitter() = 0;
  // The next received byte, if one has arrived.
  virtual bool Receive(uint8_t* byte) = 0;
  virtual ModemLines GetModemLines() = 0;
  virtual LineEvents TakeEvents() { return {}; }
  // Never blocks. The line errors counted since Attach (none where the driver keeps no
  // counts; on hosts that report only flags, each report counts one).
  virtual LineDamage Damage() { return {}; }
  // False once the device has stopped working (unplugged, closed at the far end): from then
  // on the UART behaves as absent hardware.
  virtual bool Working() { return true; }
  // How long it is worth resting before something may change (a character's end, say).
  virtual std::chrono::microseconds SuggestedWait() = 0;
  virtual void Rest(std::chrono::microseconds longest) = 0;
  // Gives the device back as it was before Attach.
  virtual void Release() = 0;
};

// Time one character takes on the wire: start bit, data bits, parity, stop bits.
std::chrono::nanoseconds CharacterTime(uint16_t divisor, uint8_t line_control);

}  // namespace pc::serial
