#pragma once
// What the COM driver uses of the PC: I/O ports, interrupt vectors, the processor's interrupt
// flag and the BIOS serial service (interrupt 14h). The driver sees nothing else of the
// machine, so a virtual PC can stand in for a real one.
#include <chrono>
#include <cstdint>
#include <functional>

#include "base/clock.hpp"
#include "serial/pc/line_damage.hpp"

namespace pc::serial {

// A far address, segment in the high 16 bits and offset in the low 16.
using FarAddress = uint32_t;

// Status word: high byte the line status register, low byte the modem status register.
// Ready means: transmitter and holding register empty, DCD and CTS on, every other bit clear.
inline constexpr uint16_t PortReady = 0x6090;

// Nothing here reports an error: hardware that is not there reads all ones, as on a PC. Any
// call may deliver received bytes to the interrupt routines that are due (on a host, the
// virtual PC serves its UARTs whenever the main flow calls it).
class PcHardware {
 public:
  virtual ~PcHardware() = default;

  // Never block. Read or write an I/O port (a UART register, the interrupt controller).
  virtual uint8_t PortIn(uint16_t address) = 0;
  virtual void PortOut(uint16_t address, uint8_t value) = 0;
  // Never block. Read or set an interrupt vector (DOS services 35h and 25h).
  virtual FarAddress GetVector(uint8_t number) = 0;
  virtual void SetVector(uint8_t number, FarAddress address) = 0;
  // Never blocks. Lets interrupts in again (STI).
  virtual void EnableInterrupts() = 0;
  // Never blocks for long. INT 14h function 0: programs the divisor and the line format of
  // the port and clears its IER; gives the status word.
  virtual uint16_t BiosComInit(uint8_t port_index, uint8_t parameters) = 0;
  // Never blocks. INT 14h function 3: the status word of the port (reading it clears the
  // latched line errors and modem deltas); 0xFFFF for a port that is not there. A stop
  // request unwinds the run from here.
  virtual uint16_t ComLineStatus(int port_index) = 0;

  // Never blocks. The address at which an interrupt routine can be found, as a linker gives
  // a routine's address on a real PC.
  virtual FarAddress AddressOf(std::function<void()> routine) = 0;
  // Never blocks, changes nothing. How long a wait that found the port not ready may rest
  // before it asks again.
  virtual std::chrono::microseconds TimeToNextLook() = 0;
  // Blocks at most TimeToNextLook(): the processor rests until something may have changed
  // (HLT). A stop request unwinds the run from here.
  virtual void WaitForInterrupt() = 0;
  // Never blocks, changes nothing. True once a device that a port was using has stopped
  // working during the run (unplugged, closed at the far end): the bytes sent since cannot
  // have arrived.
  virtual bool LinkLost() = 0;
  // Never blocks, changes nothing. The line errors the port's device counted since the
  // program first touched the port; none for a port without a device.
  virtual LineDamage DamageCounts(int port_index) = 0;
  // Never blocks, changes nothing. Whether the port's device has modem lines at all (see
  // SerialLine::HasModemLines); true for a port that is not attached.
  virtual bool HasModemLines(int port_index) = 0;
  // Never blocks, changes nothing. True once the program has touched the port and its device
  // could not be opened (missing, refused, in use): the port reads as absent hardware, and
  // nothing it shows is the line's. False for a port not touched yet, and for one whose device
  // opened, also when it stopped working since (LinkLost).
  virtual bool NeverOpened(int port_index) = 0;
  // Never blocks, changes nothing. The PC's clock, for the pauses a program makes between
  // bytes.
  virtual Duration Now() = 0;
};

}  // namespace pc::serial
