#include "common/host_console.hpp"
#include "common/stop_signals.hpp"
#include "common/tool.hpp"
#include "lineconv/brisko.hpp"

int main(int argc, char** argv) {
  pc::InstallStopSignals();
  pc::HostConsole console;
  pc::Tool tool{console, pc::SplitArguments(argc, argv)};
  return pc::GuardedRun(console, [&] { return pc::brisko::RunBrisko(tool); });
}
