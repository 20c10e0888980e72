/*
 * Wraps another PcHardware and forwards each call to it, while port, vector, interrupt, BIOS and
 * line status calls also add a text entry to one log in call order. The clock, link and other
 * queries leave no entry, so polling them does not disturb a logged sequence. Entries that show a
 * result are written after the inner call, the others before it.
 */
#pragma once
// Test double: passes every hardware call on and writes it down, so that tests can check the
// driver's exact register sequences.
#include <string>
#include <vector>

#include "serial/pc/pc_hardware.hpp"

namespace pc::serial {

class RecordingHardware final : public PcHardware {
 public:
  explicit RecordingHardware(PcHardware& inner) : inner_(inner) {}

  // Grows with each noted call; nothing here empties it, so a test clears it between phases.
  std::vector<std::string> log;

  uint8_t PortIn(uint16_t address) override {
    // Read once and reuse the value, since reading a UART register can change its state.
    uint8_t value = inner_.PortIn(address);
    Note("in " + Hex(address, 3) + "=" + Hex(value, 2));
    return value;
  }
  void PortOut(uint16_t address, uint8_t value) override {
    // Noted first, so entries made while the inner call runs come after this one.
    Note("out " + Hex(address, 3) + " " + Hex(value, 2));
    inner_.PortOut(address, value);
  }
  FarAddress GetVector(uint8_t number) override {
    Note("getvec " + Hex(number, 2));
    return inner_.GetVector(number);
  }
  void SetVector(uint8_t number, FarAddress address) override {
    // The entry leaves out the address, so the log cannot tell two handlers apart.
    Note("setvec " + Hex(number, 2));
    inner_.SetVector(number, address);
  }
  void EnableInterrupts() override {
    Note("sti");
    inner_.EnableInterrupts();
  }
  uint16_t BiosComInit(uint8_t port_index, uint8_t parameters) override {
    Note("bios init " + std::to_string(port_index) + " " + Hex(parameters, 2));
    return inner_.BiosComInit(port_index, parameters);
  }
  uint16_t ComLineStatus(int port_index) override {
    uint16_t status = inner_.ComLineStatus(port_index);
    Note("status " + std::to_string(port_index) + "=" + Hex(status, 4));
    return status;
  }
  FarAddress AddressOf(std::function<void()> routine) override {
    return inner_.AddressOf(std::move(routine));
  }
  std::chrono::microseconds TimeToNextLook() override { return inner_.TimeToNextLook(); }
  bool LinkLost() override { return inner_.LinkLost(); }
  LineDamage DamageCounts(int port_index) override { return inner_.DamageCounts(port_index); }
  bool HasModemLines(int port_index) override { return inner_.HasModemLines(port_index); }
  bool NeverOpened(int port_index) override { return inner_.NeverOpened(port_index); }
  Duration Now() override { return inner_.Now(); }
  void WaitForInterrupt() override {
    Note("halt");
    inner_.WaitForInterrupt();
  }

 private:
  // Upper-case hexadecimal with leading zeros, as the log shows register values.
  static std::string Hex(unsigned value, int digits) {
    std::string text(static_cast<size_t>(digits), '0');
    // Fills from the right, four bits a step: 0x3F8 with 3 digits gives "3F8", while 0x1234 with 2
    // keeps only "34".
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[i] = "0123456789ABCDEF"[value & 15];
    return text;
  }
  void Note(std::string text) { log.push_back(std::move(text)); }
  // Not owned: it must outlive this object.
  PcHardware& inner_;
};

}  // namespace pc::serial
