#pragma once
// Time as the programs' waits see it: the host's steady clock, or a clock that tests move.
#include <chrono>

namespace pc {

using Duration = std::chrono::nanoseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Duration Now() const = 0;  // time since an arbitrary fixed start
};

class SteadyClock final : public Clock {
 public:
  Duration Now() const override {
    return std::chrono::duration_cast<Duration>(
        std::chrono::steady_clock::now().time_since_epoch());
  }
};

// The host's steady clock, one for the whole program: the console, the serial lines and the
// virtual PC all read it (tests give them a ManualClock instead).
inline const Clock& HostSteadyClock() {
  static const SteadyClock clock;
  return clock;
}

}  // namespace pc
