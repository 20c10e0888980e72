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

class PcHardware {
 public:
  virtual ~PcHardware() = default;

  virtual uint8_t PortIn(uint16_t address) = 0;
  virtual void PortOut(uint16_t address, uint8_t value) = 0;
  virtual FarAddress GetVector(uint8_t number) = 0;                // DOS service 35h
  virtual void SetVector(uint8_t number, FarAddress address) = 0;  // DOS service 25h
  virtual void EnableInterrupts() = 0;                             // STI
  // INT 14h function 0: programs divisor and line format; gives the status word.
  virtual uint16_t BiosComInit(uint8_t port_index, uint8_t parameters) = 0;
  // INT 14h function 3: the status word of the port.
  virtual uint16_t ComLineStatus(int port_index) = 0;

  // The address at which an interrupt routine can be found, as a linker gives a routine's
  // address on a real PC.
  virtual FarAddress AddressOf(std::function<void()> routine) = 0;
  // How long a wait loop that found the port not ready may rest before it asks again.
  virtual std::chrono::microseconds SuggestedWait() = 0;
  // The processor rests until something may have changed (HLT), at most SuggestedWait().
  virtual void Halt() = 0;
  // True once a device that a port was using has stopped working during the run (unplugged,
  // closed at the far end): the bytes sent since cannot have arrived.
  virtual bool LinkLost() = 0;
  // Never blocks, changes nothing. The line errors the port's device counted since the
  // program first touched the port; none for a port without a device.
  virtual LineDamage DamageCounts(int port_index) = 0;
  // The PC's clock (its time of day), for the pauses a program makes between bytes.
  virtual Duration Now() = 0;
};

}  // namespace pc::serial
