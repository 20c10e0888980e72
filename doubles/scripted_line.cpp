/*
 * Plays a serial link against a clock that the caller owns. Bytes going out get an arrival time in
 * Send and reach the OnArrived hook only when a later poll runs DeliverArrivals; bytes from
 * Transmit wait in a paced queue until Receive finds them due. Nothing moves between calls: a
 * caller polls, asks TimeToNextLook how long to wait and hands that to WaitOnDevice, which runs
 * the rest callback.
 */
#include "doubles/scripted_line.hpp"

namespace pc::serial {

ScriptedLine::ScriptedLine(const Clock& clock, std::function<void(Duration)> rest, bool present)
    : clock_(clock), rest_(std::move(rest)), present_(present), char_time_(CharacterTime(12, 3)) {}

ScriptedLine::ScriptedLine(ManualClock& clock, bool present)
    : ScriptedLine(
          clock, [&clock](Duration step) { clock.Advance(step); }, present) {}

void ScriptedLine::FeedReceived(std::string_view bytes) {
  for (char c : bytes) received_.push_back(static_cast<uint8_t>(c));
}

void ScriptedLine::Transmit(std::string_view bytes) {
  if (outgoing_.empty()) next_outgoing_ = Now() + char_time_;
  for (char c : bytes) outgoing_.push_back(static_cast<uint8_t>(c));
}

// The counts in damage_ keep adding up, while the flags in events_ last only until TakeEvents
// clears them.
void ScriptedLine::CountLineErrors(const LineDamage& errors) {
  damage_.framing += errors.framing;
  damage_.parity += errors.parity;
  damage_.overrun += errors.overrun;
  events_.framing |= errors.framing > 0;
  events_.parity |= errors.parity > 0;
  events_.overrun |= errors.overrun > 0;
}

std::string ScriptedLine::SentText() const {
  std::string text;
  for (const Sent& sent : sent_) text.push_back(static_cast<char>(sent.byte));
  return text;
}

bool ScriptedLine::Attach() {
  attached_ = true;
  return present_;
}

void ScriptedLine::Configure(uint16_t divisor, uint8_t line_control) {
  divisor_ = divisor;
  format_ = line_control;
  char_time_ = CharacterTime(divisor, line_control);
}

void ScriptedLine::SetModemControl(bool dtr, bool rts) {
  if (rts_ && !rts) ++rts_drops_;
  dtr_ = dtr;
  rts_ = rts;
}

void ScriptedLine::Send(uint8_t byte) {
  Duration now = Now();
  Duration start = now;
  // A byte starts only once the one before it has arrived: with a character time of 1 ms, two
  // bytes sent at 0 arrive at 1 and 2 ms. DeliverArrivals relies on this order to stop at the
  // first byte not yet due.
  if (!sent_.empty() && sent_.back().arrived > start) start = sent_.back().arrived;
  sent_.push_back({byte, now, start + char_time_, divisor_});
  if (on_send) on_send(byte);
}

void ScriptedLine::DeliverArrivals() {
  Duration now = Now();
  while (arrivals_delivered_ < sent_.size() && sent_[arrivals_delivered_].arrived <= now) {
    OnArrived(sent_[arrivals_delivered_].byte, sent_[arrivals_delivered_].arrived);
    ++arrivals_delivered_;
  }
}

TransmitterState ScriptedLine::Transmitter() {
  DeliverArrivals();
  size_t in_flight = sent_.size() - arrivals_delivered_;
  // One byte in the shift register, at most one more in the holding register.
  return {.holding_empty = in_flight <= 1, .all_sent = in_flight == 0};
}

bool ScriptedLine::Receive(uint8_t* byte) {
  if (received_.empty() && !outgoing_.empty()) {
    Duration now = Now();
    if (!rts_) {
      next_outgoing_ = now + char_time_;  // held: the next byte starts once RTS is on again
    } else if (now >= next_outgoing_) {
      received_.push_back(outgoing_.front());
      outgoing_.pop_front();
      for (size_t index : damaged_)
        if (index == transmitted_) CountLineErrors({.framing = 1});
      ++transmitted_;
      // Counted from the due time, not from now, so that a late caller catches up by one byte a
      // call and the pace does not stretch.
      next_outgoing_ += char_time_;
    }
  }
  if (received_.empty()) return false;
  *byte = received_.front();
  received_.pop_front();
  return true;
}

std::chrono::microseconds ScriptedLine::TimeToNextLook() {
  DeliverArrivals();
  Duration now = Now();
  Duration until = Duration(std::chrono::milliseconds(5));
  if (arrivals_delivered_ < sent_.size()) until = sent_[arrivals_delivered_].arrived - now;
  if (!outgoing_.empty() && next_outgoing_ - now < until) until = next_outgoing_ - now;
  Duration change = NextChange();
  if (change > Duration(0) && change - now < until) until = change - now;
  // The cast truncates, so with nanosecond ticks the 999 rounds up: 1500 gives 2 microseconds, not
  // 1, and the wait does not end before the event.
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(until + Duration(999));
  return micros.count() < 1 ? std::chrono::microseconds(1) : micros;
}

void ScriptedLine::WaitOnDevice(std::chrono::microseconds longest) {
  rest_(longest);
}

}  // namespace pc::serial
