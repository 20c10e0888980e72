// kolvar's work on files of one's choice: the size scan with each mask kernel this machine
// has, and the checks on one, two and three threads (the reading of every line as the PC-1360
// tokenizes it, which also gives the stored size): the median of five runs of each (the file
// is read from the page cache every time, as kolvar reads it).
// Usage: bench_scan_kernels FILE ...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "basic/checks.hpp"
#include "basic/line_masks.hpp"
#include "basic/measure.hpp"
#include "basic/pc1360.hpp"
#include "common/text_file.hpp"

namespace {

// The median of five runs of work on the file, in seconds.
double MedianSeconds(const char* name, const std::function<void(pc::TextReader&)>& work) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> seconds;
  for (int run = 0; run < 5; ++run) {
    pc::TextReader reader;
    reader.Open(name);
    Clock::time_point start = Clock::now();
    work(reader);
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    reader.Close();
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[2];
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pc;
  for (int arg = 1; arg < argc; ++arg) {
    std::printf("%s\n", argv[arg]);
    for (basic::MaskKernel kernel : basic::AvailableKernels()) {
      int64_t size = 0;
      double seconds = MedianSeconds(argv[arg], [&](TextReader& reader) {
        size = basic::ScanProgram(reader, kernel).size.program_size;
      });
      std::printf("  %-12s %8.3f s  (size %lld)\n", basic::KernelName(kernel), seconds,
                  static_cast<long long>(size));
    }
    for (int threads = 1; threads <= 3; ++threads) {
      basic::ProgramChecks checks(basic::Pc1360());
      checks.SetThreads(threads);
      double seconds = MedianSeconds(
          argv[arg], [&](TextReader& reader) { checks.CheckFile(reader, basic::Charset::kNone); });
      std::printf("  checks, %d thread%s %8.3f s  (stored %lld)\n", threads,
                  threads == 1 ? " " : "s", seconds, static_cast<long long>(checks.StoredBytes()));
    }
  }
  return 0;
}
