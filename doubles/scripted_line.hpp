#pragma once
// Test double: a serial line for tests and benchmarks: records what was sent and when, delivers
// bytes that a script feeds, sets the modem lines, and models the character time of the set speed
// and format against a clock that the caller owns (a ManualClock in tests, so that no test sleeps).
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "doubles/manual_clock.hpp"
#include "serial/pc/serial_line.hpp"

namespace pc::serial {

class ScriptedLine : public SerialLine {
 public:
  // rest: how the line waits (advances a ManualClock, or sleeps on a real clock).
  ScriptedLine(const Clock& clock, std::function<void(Duration)> rest, bool present = true);
  // A line on a ManualClock: resting moves the clock.
  explicit ScriptedLine(ManualClock& clock, bool present = true);

  // Script.
  void FeedReceived(std::string_view bytes);
  // The far end sends bytes as a pocket computer does with SAVE: one after the other
  // at the set speed, from now on, and never starting one while the PC's RTS is off.
  void Transmit(std::string_view bytes);
  // The byte of that index (counted over everything Transmit sent) arrives with a framing
  // error.
  void DamageByte(size_t index) { damaged_.push_back(index); }
  // Bytes of Transmit still to come.
  size_t Untransmitted() const { return outgoing_.size(); }
  void SetModemLines(const ModemLines& lines) { lines_ = lines; }
  // A device without modem lines (a pseudo-terminal): HasModemLines says false.
  void SetNoModemLines() { has_modem_lines_ = false; }
  bool HasModemLines() const override { return has_modem_lines_; }
  // Events the device driver counted (line errors, modem line changes), taken at the next look.
  void InjectEvents(const LineEvents& events) { events_ = events; }
  // Line errors the device's driver counts now (noise on the line), with their events.
  void CountLineErrors(const LineDamage& errors);
  // The device stops working (unplugged): absent hardware from now on.
  void StopWorking() { working_ = false; }
  // Called as the UART hands each byte over; lets a test act at that moment.
  std::function<void(uint8_t)> on_send;

  // Observations.
  struct Sent {
    uint8_t byte;
    Duration handed_over;  // when the UART took it
    Duration arrived;      // when its stop bit ended at the far end
    uint16_t divisor;      // the speed it went at
  };
  const std::vector<Sent>& SentBytes() const { return sent_; }
  std::string SentText() const;
  uint16_t Divisor() const { return divisor_; }
  uint8_t Format() const { return format_; }
  bool Dtr() const { return dtr_; }
  bool Rts() const { return rts_; }
  // How often RTS went off.
  int RtsDrops() const { return rts_drops_; }
  bool Attached() const { return attached_; }
  Duration CharTime() const { return char_time_; }

  // SerialLine
  bool Attach() override;
  void Configure(uint16_t divisor, uint8_t line_control) override;
  void SetModemControl(bool dtr, bool rts) override;
  void Send(uint8_t byte) override;
  TransmitterState Transmitter() override;
  bool Receive(uint8_t* byte) override;
  ModemLines GetModemLines() override {
    DeliverArrivals();
    return LinesNow();
  }
  LineEvents TakeEvents() override { return std::exchange(events_, LineEvents{}); }
  LineDamage Damage() override { return damage_; }
  bool Working() override { return working_; }
  std::chrono::microseconds TimeToNextLook() override;
  void WaitOnDevice(std::chrono::microseconds longest) override;
  void Release() override {}

 protected:
  // What the far end shows now; a simulated device overrides it.
  virtual ModemLines LinesNow() { return lines_; }
  // A byte has reached the far end (at its stop bit's end).
  virtual void OnArrived(uint8_t /*byte*/, Duration /*at*/) {}
  // When the far end may next change what it shows; 0 for never.
  virtual Duration NextChange() { return Duration(0); }
  Duration Now() const { return clock_.Now(); }
  void DeliverArrivals();

 private:
  const Clock& clock_;
  std::function<void(Duration)> rest_;
  bool present_;
  bool has_modem_lines_ = true;
  bool attached_ = false;
  uint16_t divisor_ = 12;
  uint8_t format_ = 0x03;
  Duration char_time_;
  bool dtr_ = false;
  bool rts_ = false;
  int rts_drops_ = 0;
  ModemLines lines_{.cts = true, .dsr = false, .ri = false, .dcd = true};
  std::vector<Sent> sent_;
  size_t arrivals_delivered_ = 0;
  std::deque<uint8_t> received_;
  std::deque<uint8_t> outgoing_;  // what Transmit still sends
  Duration next_outgoing_{0};     // when the next of them has arrived at the PC
  size_t transmitted_ = 0;
  std::vector<size_t> damaged_;
  LineEvents events_;
  LineDamage damage_;
  bool working_ = true;
};

}  // namespace pc::serial
