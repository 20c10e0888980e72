// The size scan stopped from another thread while its jobs run: where only a POSIX host shows
// how far the reader got (the file offset it shares with every thread).
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include "base/run_error.hpp"
#include "base/stop_signals.hpp"
#include "basic/checks.hpp"
#include "basic/measure.hpp"
#include "common/text_file.hpp"
#include "tests/temp_dir.hpp"

namespace pc::kolvar {
namespace {

using testing::TempDir;
using testing::WriteFile;

// A SIGTERM while a large file is scanned in small blocks, on one, two and three threads:
// the scan ends with the stop, and the jobs still queued never read the buffers the scan
// gives back (the sanitizer build would see it).
TEST(ScanProgram, AStopFromAnotherThreadEndsTheScanCleanly) {
  TempDir dir;
  std::string program;
  for (int line = 1; program.size() < (6 << 20); ++line)
    program += std::to_string(line % 65000 + 1) +
               " print a goto 10 then b gosub 30 rem x return y goto 50 then print c\r\n";
  WriteFile("BIG.BAS", program);
  const auto quarter = static_cast<off_t>(program.size() / 4);
  for (int threads = 1; threads <= 3; ++threads) {
    HostFile file;
    file.Open("BIG.BAS", FileAccess::kReadOnly, SourceSite::current());
    const int fd = static_cast<int>(file.NativeHandle());
    TextReader reader(256);
    reader.Open(std::move(file));
    basic::ProgramChecks checks;
    std::thread stopper([fd, quarter] {
      while (::lseek(fd, 0, SEEK_CUR) < quarter) std::this_thread::yield();
      RequestStop(SIGTERM);
    });
    EXPECT_THROW(ScanProgram(reader, &checks, BestKernel(), threads), Terminated)
        << threads << " threads";
    stopper.join();
    ClearStopRequest();
    reader.Close();
  }
}

}  // namespace
}  // namespace pc::kolvar
