#pragma once
// Ctrl-C, SIGTERM, SIGHUP and SIGQUIT only set a flag; every service call (console,
// keyboard, file, port, pause) looks at it and unwinds the run from there.

namespace pc {

// Installs the handlers; they interrupt blocking waits (no SA_RESTART). A signal that was
// ignored when the program started (nohup, trap '' INT) stays ignored.
void InstallStopSignals();

// The signal that asked the run to stop, or 0.
int PendingStopSignal();

// Throws Break for SIGINT and Terminated for the others when a stop is pending.
void CheckStop();

// For tests: behave as if the signal had arrived.
void RequestStop(int signal_number);
void ClearStopRequest();

// Never blocks. How many times the program was continued after it had been stopped (Ctrl-Z
// or SIGSTOP, then fg or SIGCONT; never on a host without such stops): a wait that measures
// time without bytes does not count the time it was stopped.
unsigned ContinuedCount();
// Never blocks; may be called from a signal handler. Counts one continue (for the host's
// handlers, and for tests).
void NoteContinued();

}  // namespace pc
