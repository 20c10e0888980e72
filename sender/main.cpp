#include "common/host_console.hpp"
#include "common/stop_signals.hpp"
#include "common/tool.hpp"
#include "sender/varnel.hpp"
#include "serial/host_pc.hpp"

int main(int argc, char** argv) {
  pc::InstallStopSignals();
  pc::HostConsole console;
  pc::serial::HostPc host;
  pc::Tool tool{console, pc::SplitArguments(argc, argv), &host.pc};
  return pc::GuardedRun(console, [&] { return pc::varnel::RunVarnel(tool); });
}
