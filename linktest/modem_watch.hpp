#pragma once
// What harlix saw of the PC's modem status inputs (CTS, DSR, DCD) while it had the port, and
// the advice that follows from it: which wires of the cable work, and the varnel.ini settings
// that fit. One table of advice lines; each says a fact seen and the setting that fits it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cable/settings_file.hpp"
#include "serial/pc/pc_hardware.hpp"

namespace pc::harlix {

// The modem status one port showed at the looks of a run.
class ModemWatch {
 public:
  // Never blocks. One look: the low byte of a status word (the modem status register).
  void Look(uint8_t modem_status);
  // Never blocks. Whether the port's device has modem lines at all.
  void SetHasModemLines(bool has) { has_modem_lines_ = has; }

  bool HasModemLines() const { return has_modem_lines_; }
  int Looks() const { return looks_; }
  bool CtsChanged() const { return cts_changes_ > 0; }
  bool CtsEverOn() const { return cts_on_seen_; }
  // DCD off at a look where CTS was on: the pocket computer was ready, the status word not.
  bool DcdOff() const { return dcd_off_with_cts_; }
  bool DsrOn() const { return dsr_on_seen_; }  // at any look

 private:
  bool has_modem_lines_ = true;
  int looks_ = 0;
  int cts_changes_ = 0;
  bool cts_ = false;
  bool cts_on_seen_ = false, dcd_off_with_cts_ = false, dsr_on_seen_ = false;
};

// The PC hardware of a run with every status word the program asks for also given to a
// watch for one port; everything else passes on unchanged.
class WatchedHardware final : public serial::PcHardware {
 public:
  WatchedHardware(serial::PcHardware& inner, ModemWatch& watch) : inner_(inner), watch_(watch) {}
  // Never blocks. From now on the status words of this port go to the watch.
  void WatchPort(int port_index) { port_index_ = port_index; }

  uint8_t PortIn(uint16_t address) override { return inner_.PortIn(address); }
  void PortOut(uint16_t address, uint8_t value) override { inner_.PortOut(address, value); }
  serial::FarAddress GetVector(uint8_t number) override { return inner_.GetVector(number); }
  void SetVector(uint8_t number, serial::FarAddress address) override {
    inner_.SetVector(number, address);
  }
  void EnableInterrupts() override { inner_.EnableInterrupts(); }
  uint16_t BiosComInit(uint8_t port_index, uint8_t parameters) override {
    return inner_.BiosComInit(port_index, parameters);
  }
  uint16_t ComLineStatus(int port_index) override;
  serial::FarAddress AddressOf(std::function<void()> routine) override {
    return inner_.AddressOf(std::move(routine));
  }
  std::chrono::microseconds TimeToNextLook() override { return inner_.TimeToNextLook(); }
  void WaitForInterrupt() override { inner_.WaitForInterrupt(); }
  bool LinkLost() override { return inner_.LinkLost(); }
  serial::LineDamage DamageCounts(int port_index) override {
    return inner_.DamageCounts(port_index);
  }
  bool HasModemLines(int port_index) override { return inner_.HasModemLines(port_index); }
  bool NeverOpened(int port_index) override { return inner_.NeverOpened(port_index); }
  Duration Now() override { return inner_.Now(); }

 private:
  serial::PcHardware& inner_;
  ModemWatch& watch_;
  int port_index_ = -1;
};

// What the watch tells: the advice lines, then the settings that fit as one line.
struct Advice {
  std::vector<std::string> lines;
  Handshake handshake = Handshake::kStatus;  // kStatus, kCts or kNone
  int line_delay_ms = 0;
  // "settings that fit in varnel.ini: handshake=cts"
  std::string SettingsLine() const;
  // The settings as a varnel.ini of their own: the port, 1200 baud, the handshake, the delay.
  std::string SettingsFile(char port_character) const;
};
Advice AdviceFor(const ModemWatch& watch);

// Every advice line the table holds, for the test that each setting it names is one.
std::vector<std::string_view> AllAdviceLines();

}  // namespace pc::harlix
