#pragma once
// A line on standard error (a device that cannot be opened, a setting no program knows),
// after whatever the screen has gathered, so that the two stay in the order they were said.
#include <string_view>

namespace pc {

// The line may hold several, each but the last ended by "\n": they go in one write.
void SayOnStandardError(std::string_view line);

// Never blocks. A line for standard error once the run has ended, after its last words on the
// screen ("^C", the run-time error line): what a failure leaves to say while a screen line is
// open, which a message now would split. GuardedRun says them, in their order.
void SayWhenTheRunEnds(std::string line);
// Says the lines SayWhenTheRunEnds kept, and forgets them.
void SayWhatTheRunLeft();

}  // namespace pc
