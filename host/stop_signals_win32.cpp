#include <atomic>
#include <csignal>

#include "base/run_error.hpp"
#include "base/stop_signals.hpp"
#include "host/win32_support.hpp"

namespace pc {
namespace {

// The numbers the POSIX build uses, so that exit codes are the same: 128 + the number.
constexpr int kInterrupt = SIGINT;  // Ctrl-C and Ctrl-Break
constexpr int kHangup = 1;          // the console closed, the user logs off, shutdown

volatile LONG pending_signal = 0;

void Request(int signal_number) {
  InterlockedExchange(&pending_signal, signal_number);
  SetEvent(win32::StopEvent());
}

BOOL WINAPI OnConsoleControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      Request(kInterrupt);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      Request(kHangup);
      // The process ends when this returns: the main flow unwinds meanwhile (terminal, port,
      // files) and ends the process itself, or the system ends it after its time limit.
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

namespace win32 {
HANDLE StopEvent() {
  static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}
}  // namespace win32

void InstallStopSignals() {
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

int PendingStopSignal() {
  return static_cast<int>(pending_signal);
}

void CheckStop() {
  int signal_number = PendingStopSignal();
  if (signal_number == 0) return;
  if (signal_number == kInterrupt) throw Break{};
  throw Terminated{signal_number};
}

void RequestStop(int signal_number) {
  Request(signal_number);
}

namespace {
// A Windows console program is never stopped and continued: only a test counts one.
std::atomic<unsigned> continues{0};
}  // namespace

unsigned ContinuedCount() {
  return continues.load(std::memory_order_relaxed);
}

void NoteContinued() {
  continues.fetch_add(1, std::memory_order_relaxed);
}

void ClearStopRequest() {
  InterlockedExchange(&pending_signal, 0);
  ResetEvent(win32::StopEvent());
}

}  // namespace pc
