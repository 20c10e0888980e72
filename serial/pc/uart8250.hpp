#pragma once
// A register model of the 8250 UART: registers kept as raw bytes with named bits, one Read
// and Write per register, and one UpdateInterrupts() that every change ends in.
#include <cstdint>
#include <functional>

#include "serial/pc/serial_line.hpp"
#include "serial/pc/uart_registers.hpp"

namespace pc::serial {

class Uart8250 {
 public:
  // raise_request: the UART's interrupt output, gated by OUT2, rose (an edge for the 8259).
  Uart8250(SerialLine& line, std::function<void()> raise_request);

  uint8_t Read(uint16_t offset);
  void Write(uint16_t offset, uint8_t value);
  // Takes in what the line has done since the last look: a received byte into an empty
  // receive buffer, modem line changes, the transmitter's progress.
  void Poll();
  bool Working();
  bool Attached() const { return attached_ == 1; }
  // The line was asked for its device, which could not be had.
  bool AttachFailed() const { return attached_ == 0; }

 private:
  bool Dlab() const { return (lcr_ & uart::kLcrDlab) != 0; }
  bool Loopback() const { return (mcr_ & uart::kMcrLoop) != 0; }
  void ApplyFormat();
  void ApplyModemControl();
  void TakeModemLines(const ModemLines& lines);
  uint8_t DeriveIir() const;
  void UpdateInterrupts();

  SerialLine& line_;
  std::function<void()> raise_request_;
  int attached_ = -1;  // -1 not yet touched, 0 absent, 1 present

  uint8_t rbr_ = 0;
  uint8_t ier_ = 0;
  uint8_t lcr_ = 0x03;
  uint8_t mcr_ = 0;
  uint8_t lsr_ = uart::kLsrThre | uart::kLsrTemt;
  uint8_t msr_ = 0;
  uint8_t scratch_ = 0;
  uint8_t dll_ = 0x0C;  // 9600 baud until someone sets a speed
  uint8_t dlm_ = 0;
  bool thre_interrupt_ = false;  // THR empty, not yet seen through IIR
  bool interrupt_output_ = false;
  uint16_t configured_divisor_ = 0;
  uint8_t configured_format_ = 0xFF;
  int configured_modem_ = -1;
};

}  // namespace pc::serial
