/*
 * Wraps another PcHardware and appends short text lines to one public log in call order. Calls
 * whose result is logged are noted after the inner call returns, the others before it. AddressOf,
 * SuggestedWait and LinkLost pass through without a line.
 */
#pragma once
// Test helper: passes every hardware call on and writes it down, so that tests can check the
// driver's exact register sequences.
#include <cstdio>
#include <string>
#include <vector>

#include "serial/pc_hardware.hpp"

namespace pc::serial {

class RecordingHardware final : public PcHardware {
 public:
  // The wrapped hardware is held by reference, so it must outlive this object.
  explicit RecordingHardware(PcHardware& inner) : inner_(inner) {}

  std::vector<std::string> log;

  uint8_t PortIn(uint16_t address) override {
    uint8_t value = inner_.PortIn(address);
    Note("in %03X=%02X", address, value);
    return value;
  }
  void PortOut(uint16_t address, uint8_t value) override {
    // Noted first, so that accesses made through this object while the write runs, as by an
    // interrupt routine, follow it in the log. Writing 0x0B to 0x3FC gives "out 3FC 0B".
    Note("out %03X %02X", address, value);
    inner_.PortOut(address, value);
  }
  FarAddress GetVector(uint8_t number) override {
    Note("getvec %02X", number);
    return inner_.GetVector(number);
  }
  void SetVector(uint8_t number, FarAddress address) override {
    Note("setvec %02X", number);
    inner_.SetVector(number, address);
  }
  void EnableInterrupts() override {
    Note("sti");
    inner_.EnableInterrupts();
  }
  uint16_t BiosComInit(uint8_t port_index, uint8_t parameters) override {
    Note("bios init %d %02X", port_index, parameters);
    return inner_.BiosComInit(port_index, parameters);
  }
  uint16_t ComLineStatus(int port_index) override {
    uint16_t status = inner_.ComLineStatus(port_index);
    Note("status %d=%04X", port_index, status);
    return status;
  }
  FarAddress AddressOf(std::function<void()> routine) override {
    return inner_.AddressOf(std::move(routine));
  }
  std::chrono::microseconds SuggestedWait() override { return inner_.SuggestedWait(); }
  bool LinkLost() override { return inner_.LinkLost(); }
  void Halt() override {
    Note("halt");
    inner_.Halt();
  }

 private:
  template <typename... Args>
  void Note(const char* format, Args... args) {
    // snprintf cuts longer text to 47 characters; the formats used here stay well below that.
    char text[48];
    std::snprintf(text, sizeof text, format, args...);
    log.emplace_back(text);
  }
  PcHardware& inner_;
};

}  // namespace pc::serial
