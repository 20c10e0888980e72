/*
 * Turns the bytes that arrive into the ready state seen on CTS and DCD. OnArrived stores each byte
 * and may end readiness for good or for a time, and Ready weighs that against the clock for
 * LinesNow.
 */
#include "serial/pocket_computer.hpp"

#include "common/bytes.hpp"

namespace pc::serial {

PocketComputer::PocketComputer(ManualClock& clock, PocketMode mode)
    : ScriptedLine(clock), mode_(mode) {}

PocketComputer::PocketComputer(const Clock& clock, std::function<void(Duration)> rest,
                               PocketMode mode)
    : ScriptedLine(clock, std::move(rest)), mode_(mode) {}

bool PocketComputer::Ready() {
  switch (mode_) {
    case PocketMode::kNeverReady:
      return false;
    case PocketMode::kDeaf:
      return true;
    default:
      break;
  }
  if (finished_) return false;
  // With a limit of 3 the third byte ends readiness; 0 means never ready.
  if (stall_after_ >= 0 && static_cast<long>(received_.size()) >= stall_after_) return false;
  return Now() >= busy_until_;
}

ModemLines PocketComputer::LinesNow() {
  bool ready = Ready();
  return {.cts = ready, .dsr = false, .ri = false, .dcd = ready};
}

void PocketComputer::OnArrived(uint8_t byte, Duration at) {
  if (mode_ == PocketMode::kDeaf || mode_ == PocketMode::kNeverReady) return;
  received_.push_back(static_cast<char>(byte));
  if (mode_ == PocketMode::kWaitingForLine) {
    if (byte == kCr) finished_ = true;
  } else if (byte == kCtrlZ) {
    finished_ = true;
  } else if (byte == kCr) {
    // Counted from the byte's arrival: a CR at 5 ms with a store time of 20 ms means busy until 25
    // ms.
    busy_until_ = at + store_time_;
  }
}

Duration PocketComputer::NextChange() {
  return busy_until_ > Now() ? busy_until_ : Duration(0);
}

}  // namespace pc::serial
