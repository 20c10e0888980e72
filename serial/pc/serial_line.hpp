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

// Every operation keeps the run going: a device that fails is said once (where the line has a
// host device) and from then on behaves as absent hardware; none reports an error to the
// caller, as a UART reports none to its program.
class SerialLine {
 public:
  virtual ~SerialLine() = default;

  // Never blocks. The program touches the UART for the first time: the device is taken
  // (opened, for exclusive use). False: no hardware there (nothing was changed).
  virtual bool Attach() = 0;
  // Never blocks for long (bytes still queued leave first, boundedly). Sets the speed (the
  // divisor of the 1.8432 MHz clock / 16) and the format of the line control register.
  virtual void Configure(uint16_t divisor, uint8_t line_control) = 0;
  // Never blocks. Sets the DTR and RTS outputs.
  virtual void SetModemControl(bool dtr, bool rts) = 0;
  // Never blocks. Takes one byte to send; one the device has no room for is held, as a
  // UART's holding register holds it (Transmitter then shows it busy).
  virtual void Send(uint8_t byte) = 0;
  // Never blocks. Hands a held byte to the device if it has room now.
  virtual void MoveHeldBytes() {}
  // Never blocks, sends nothing. Whether a new byte may be written and whether all has left.
  virtual TransmitterState Transmitter() = 0;
  // Never blocks. The next received byte into *byte; false when none has arrived (or the
  // device failed and nothing it delivered before is left).
  virtual bool Receive(uint8_t* byte) = 0;
  // Never blocks, changes nothing. The modem-status lines as they are now.
  virtual ModemLines GetModemLines() = 0;
  // Never blocks, changes nothing. Whether the device has modem lines at all: false for a
  // pseudo-terminal or an adapter without them, whose lines read as CTS and DCD on; true for
  // a line not attached yet.
  virtual bool HasModemLines() const { return true; }
  // Never blocks. What the device's driver counted since the last call (taken: counted once).
  virtual LineEvents TakeEvents() { return {}; }
  // Never blocks, changes nothing. The line errors counted since Attach (none where the
  // driver keeps no counts; on hosts that report only flags, each report counts one).
  virtual LineDamage Damage() { return {}; }
  // Never blocks, changes nothing. False once the device has stopped working (unplugged,
  // closed at the far end): from then on the UART behaves as absent hardware.
  virtual bool Working() { return true; }
  // Never blocks, changes nothing. How long a wait may rest before something may change (a
  // character's end, a byte due to arrive).
  virtual std::chrono::microseconds TimeToNextLook() = 0;
  // Blocks at most longest: until the device has input (or room for a held byte), hangs up,
  // or the time has passed. A stop request unwinds the run from here.
  virtual void WaitOnDevice(std::chrono::microseconds longest) = 0;
  // Blocks boundedly (queued bytes leave, for at most a few seconds). Gives the device back
  // as it was before Attach; a failure to do so is said on standard error.
  virtual void Release() = 0;
};

// Time one character takes on the wire: start bit, data bits, parity, stop bits.
std::chrono::nanoseconds CharacterTime(uint16_t divisor, uint8_t line_control);

}  // namespace pc::serial
