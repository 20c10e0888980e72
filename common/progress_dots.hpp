#pragma once
// Progress dots: after each unit of work a count is compared with the input's size divided by
// the program's constant, in real numbers; when it reaches that, a dot is due and the count
// starts again. The count is 64 bits wide, so inputs of any size get their dots.
#include <cmath>
#include <cstdint>

namespace pc {

class ProgressDots {
 public:
  ProgressDots(int64_t size, double divisor) {
    double threshold = static_cast<double>(size) / divisor;
    // The smallest whole count that is at least the threshold, and never below 1.
    every_ = threshold <= 1.0 ? 1 : static_cast<int64_t>(std::ceil(threshold));
  }

  // How many units can be counted before the next dot is due.
  int64_t UnitsToNextDot() const { return every_ - count_; }

  // Counts units (at most UnitsToNextDot()); true when a dot is due now.
  bool Count(int64_t units = 1) {
    count_ += units;
    if (count_ < every_) return false;
    count_ = 0;
    return true;
  }

 private:
  int64_t every_ = 1;
  int64_t count_ = 0;
};

}  // namespace pc
