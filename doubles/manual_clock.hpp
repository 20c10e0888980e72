#pragma once
// Test double: a clock that only moves when told, so that no test sleeps.
#include "base/clock.hpp"

namespace pc {

class ManualClock final : public Clock {
 public:
  Duration Now() const override { return now_; }
  void Advance(Duration step) { now_ += step; }

 private:
  Duration now_{0};
};

}  // namespace pc
