#pragma once
// A line on standard error (a device that cannot be opened, a setting no program knows),
// after whatever the screen has gathered, so that the two stay in the order they were said.
#include <string>
#include <string_view>
#include <vector>

namespace pc {

void SayOnStandardError(std::string_view line);
// The same for several lines, in one write (nothing for none).
void SayOnStandardError(const std::vector<std::string>& lines);

// Never blocks. A line for standard error once the run has ended, after its last words on the
// screen ("^C", the run-time error line): what a failure leaves to say while a screen line is
// open, which a message now would split. GuardedRun says them, in their order.
void SayWhenTheRunEnds(std::string line);
// Says the lines SayWhenTheRunEnds kept, and forgets them.
void SayWhatTheRunLeft();

}  // namespace pc
