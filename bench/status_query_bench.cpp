// The cost of one status query (INT 14h function 3) on a host serial device: a
// pseudo-terminal stands in for the port. Reports the time and the system calls per query.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include "doubles/manual_clock.hpp"
#include "doubles/scripted_line.hpp"
#include "serial/driver/com_driver.hpp"
#include "serial/host/host_line.hpp"
#include "serial/pc/virtual_pc.hpp"

namespace {

void BM_ComLineStatusOnPty(benchmark::State& state) {
  int controller, device;
  char name[128];
  if (::openpty(&controller, &device, name, nullptr, nullptr) != 0) {
    state.SkipWithError("openpty failed");
    return;
  }
  {
    pc::serial::HostLine com1("COM1", name);
    pc::ManualClock clock;
    pc::serial::ScriptedLine com2(clock);
    pc::serial::VirtualPc pc(com1, com2);
    pc::serial::ComDriver driver(pc);
    driver.ComDriverInit();
    driver.ComOpen('1', 1200, 1, 8, 'N');
    uint64_t calls_before = com1.SystemCalls();
    for (auto _ : state) benchmark::DoNotOptimize(pc.ComLineStatus(0));
    state.counters["syscalls_per_query"] =
        benchmark::Counter(static_cast<double>(com1.SystemCalls() - calls_before) /
                           static_cast<double>(state.iterations()));
  }
  ::close(controller);
  ::close(device);
}
BENCHMARK(BM_ComLineStatusOnPty);

}  // namespace

BENCHMARK_MAIN();
