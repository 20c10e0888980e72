#pragma once
// A wait on descriptors that a stop signal always ends: the stop signals are blocked while the
// stop request is looked at, and ppoll lets them in only while it waits (the pselect
// pattern), so that a signal between the look and the wait cannot be missed.
#include <poll.h>
#include <time.h>

namespace pc {

// Blocks until a descriptor is ready, the time has passed (timeout null: never) or a stop
// signal came; throws Break or Terminated when a stop is pending. ppoll's result otherwise.
int PollUntilStop(pollfd* descriptors, nfds_t count, const timespec* timeout);

}  // namespace pc
