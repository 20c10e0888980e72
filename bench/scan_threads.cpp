// kolvar's scan with its checks on a file of one's choice, on as many threads as the scan
// decides (from the processors the process may use) against one, two and three threads: the
// median of five scans of each and its ratio to one thread. Run under `taskset -c 0` it shows
// what a process held to one processor pays (bench/one_processor.sh).
// Usage: bench_scan_threads FILE
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "basic/checks.hpp"
#include "basic/line_masks.hpp"
#include "basic/measure.hpp"
#include "common/text_file.hpp"
#include "host/processors.hpp"

int main(int argc, char** argv) {
  using namespace pc;
  using Clock = std::chrono::steady_clock;
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_scan_threads FILE\n");
    return 2;
  }
  std::printf("%s, %u usable processors\n", argv[1], UsableProcessors());
  double one_thread = 0;
  for (int threads : {1, 0, 2, 3}) {
    std::vector<double> seconds;
    for (int run = 0; run < 5; ++run) {
      TextReader reader;
      reader.Open(argv[1]);
      basic::ProgramChecks checks;
      Clock::time_point start = Clock::now();
      kolvar::ScanProgram(reader, &checks, kolvar::BestKernel(), threads);
      seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      reader.Close();
    }
    std::sort(seconds.begin(), seconds.end());
    if (threads == 1) one_thread = seconds[2];
    std::printf("  %-16s %8.3f s  %5.2f x one thread\n",
                threads == 0   ? "as kolvar runs"
                : threads == 1 ? "1 thread"
                : threads == 2 ? "2 threads"
                               : "3 threads",
                seconds[2], seconds[2] / one_thread);
  }
  return 0;
}
