#pragma once
// The progress dots of a copy, shown only for bytes that are written: they are gathered, and
// shown with the output flushed first, at most every tenth of a second while the copy runs
// and once more at its end. A dot is never shown for bytes a failed write lost.
#include <chrono>
#include <string>

#include "common/console.hpp"
#include "common/record_file.hpp"

namespace pc {

class WrittenDots {
 public:
  WrittenDots(Console& console, RecordFile& output)
      : console_(console), output_(output), shown_at_(console.Time().Now()) {}
  WrittenDots(const WrittenDots&) = delete;
  WrittenDots& operator=(const WrittenDots&) = delete;
  // A copy that a failure ends (a shrinking input, say) still shows the dots of the bytes it
  // wrote, unless writing them is what failed.
  ~WrittenDots() {
    if (pending_.empty() || output_.WriteFailed()) return;
    try {
      Show();
    } catch (...) {
      // The output cannot be written: its dots stay unshown.
    }
  }

  // One more dot is due.
  void Add() {
    pending_.push_back('.');
    Duration now = console_.Time().Now();
    if (now - shown_at_ >= kEvery) {
      Show();
      console_.Flush();
      shown_at_ = now;
    }
  }
  // The copy ends (or stops): what it wrote goes out, then its dots.
  void Show() {
    output_.Flush();
    if (!pending_.empty()) console_.WriteText(pending_);
    pending_.clear();
  }

 private:
  static constexpr std::chrono::milliseconds kEvery{100};
  Console& console_;
  RecordFile& output_;
  std::string pending_;
  Duration shown_at_;
};

}  // namespace pc
