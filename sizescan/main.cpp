#include "common/host_console.hpp"
#include "common/host_process.hpp"
#include "common/tool.hpp"
#include "sizescan/kolvar.hpp"

int main(int argc, char** argv) {
  pc::PrepareHostProcess();
  pc::HostConsole console;
  pc::Tool tool{console, pc::CommandLineWords(argc, argv)};
  return pc::GuardedRun(console, [&] { return pc::kolvar::RunKolvar(tool); });
}
