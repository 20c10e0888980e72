#include <atomic>
#include <csignal>

#include "base/run_error.hpp"
#include "base/stop_signals.hpp"
#include "host/poll_posix.hpp"

namespace pc {
namespace {

// Set by a signal handler, read by every thread (a scan's jobs may ask for a stop too).
std::atomic<int> pending_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may set it");

extern "C" void OnStopSignal(int signal_number) {
  pending_signal.store(signal_number, std::memory_order_relaxed);
}

std::atomic<unsigned> continues{0};

extern "C" void OnContinueSignal(int) {
  NoteContinued();
}

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking read returns EINTR and the flag is seen
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction before {};
    if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
  // A closed pipe on standard output is an error of the write, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  // Continues are counted (the terminal's own handler counts them too, where it has one).
  struct sigaction counting {};
  counting.sa_handler = OnContinueSignal;
  sigemptyset(&counting.sa_mask);
  counting.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &counting, nullptr);
}

unsigned ContinuedCount() {
  return continues.load(std::memory_order_relaxed);
}

void NoteContinued() {
  continues.fetch_add(1, std::memory_order_relaxed);
}

int PendingStopSignal() {
  return pending_signal.load(std::memory_order_relaxed);
}

void CheckStop() {
  int signal_number = PendingStopSignal();
  if (signal_number == 0) return;
  if (signal_number == SIGINT) throw Break{};
  throw Terminated{signal_number};
}

int PollUntilStop(pollfd* descriptors, nfds_t count, const timespec* timeout) {
  sigset_t stops, before, during;
  sigemptyset(&stops);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&stops, signal_number);
  sigprocmask(SIG_BLOCK, &stops, &before);
  during = before;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigdelset(&during, signal_number);
  if (PendingStopSignal() != 0) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    CheckStop();
  }
  // A signal that came after the look is held until ppoll lets it in, and ends the wait.
  int ready = ::ppoll(descriptors, count, timeout, &during);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  CheckStop();
  return ready;
}

void RequestStop(int signal_number) {
  pending_signal.store(signal_number, std::memory_order_relaxed);
}
void ClearStopRequest() {
  pending_signal.store(0, std::memory_order_relaxed);
}

}  // namespace pc
