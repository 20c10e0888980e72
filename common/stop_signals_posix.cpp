#include <csignal>

#include "common/run_error.hpp"
#include "common/stop_signals.hpp"

namespace pc {
namespace {

volatile std::sig_atomic_t pending_signal = 0;

extern "C" void OnStopSignal(int signal_number) {
  pending_signal = signal_number;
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
}

int PendingStopSignal() {
  return pending_signal;
}

void CheckStop() {
  int signal_number = pending_signal;
  if (signal_number == 0) return;
  if (signal_number == SIGINT) throw Break{};
  throw Terminated{signal_number};
}

void RequestStop(int signal_number) {
  pending_signal = signal_number;
}
void ClearStopRequest() {
  pending_signal = 0;
}

}  // namespace pc
