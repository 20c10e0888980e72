#include "common/host_console.hpp"
#include "common/host_process.hpp"
#include "common/tool.hpp"
#include "linktest/harlix.hpp"
#include "serial/host_pc.hpp"

int main(int argc, char** argv) {
  pc::PrepareHostProcess();
  pc::HostConsole console;
  pc::serial::HostPc host;
  pc::Tool tool{console, pc::CommandLineWords(argc, argv), &host.pc};
  return pc::GuardedRun(console, [&] { return pc::harlix::RunHarlix(tool); });
}
