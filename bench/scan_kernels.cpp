// kolvar's scan on files of one's choice, with each mask kernel this machine has, with and
// without the checks: the median of five scans of each (the file is read from the page cache
// every time, as kolvar reads it). Usage: bench_scan_kernels FILE ...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "basic/checks.hpp"
#include "basic/line_masks.hpp"
#include "basic/measure.hpp"
#include "common/text_file.hpp"

int main(int argc, char** argv) {
  using namespace pc;
  using Clock = std::chrono::steady_clock;
  for (int arg = 1; arg < argc; ++arg) {
    std::printf("%s\n", argv[arg]);
    for (kolvar::MaskKernel kernel : kolvar::AvailableKernels()) {
      for (bool with_checks : {false, true}) {
        std::vector<double> seconds;
        int64_t size = 0;
        for (int run = 0; run < 5; ++run) {
          TextReader reader;
          reader.Open(argv[arg]);
          basic::ProgramChecks checks;
          Clock::time_point start = Clock::now();
          kolvar::ProgramScan scan =
              kolvar::ScanProgram(reader, with_checks ? &checks : nullptr, kernel);
          seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
          size = scan.size.program_size;
          reader.Close();
        }
        std::sort(seconds.begin(), seconds.end());
        std::printf("  %-12s %-9s %8.3f s  (size %lld)\n", kolvar::KernelName(kernel),
                    with_checks ? "checks" : "no checks", seconds[2], static_cast<long long>(size));
      }
    }
  }
  return 0;
}
