// The size scan and the checks stopped from another thread: where only a POSIX host shows how
// far the reader got (the file offset it shares with every thread).
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include "base/run_error.hpp"
#include "base/stop_signals.hpp"
#include "basic/checks.hpp"
#include "basic/measure.hpp"
#include "basic/pc1360.hpp"
#include "common/text_file.hpp"
#include "tests/temp_dir.hpp"

namespace pc::basic {
namespace {

using testing::TempDir;
using testing::WriteFile;

// A SIGTERM from another thread while a large file is read in small blocks, by the size scan
// and by the checks: each ends with the stop, at the next block.
TEST(ScanProgram, AStopFromAnotherThreadEndsTheScanAndTheChecks) {
  TempDir dir;
  std::string program;
  for (int line = 1; program.size() < (6 << 20); ++line)
    program += std::to_string(line % 65000 + 1) +
               " print a goto 10 then b gosub 30 rem x return y goto 50 then print c\r\n";
  WriteFile("BIG.BAS", program);
  const auto quarter = static_cast<off_t>(program.size() / 4);
  for (bool checks : {false, true}) {
    HostFile file;
    file.Open("BIG.BAS", FileAccess::kReadOnly, SourceSite::current());
    const int fd = static_cast<int>(file.NativeHandle());
    TextReader reader(256);
    reader.Open(std::move(file));
    std::thread stopper([fd, quarter] {
      while (::lseek(fd, 0, SEEK_CUR) < quarter) std::this_thread::yield();
      RequestStop(SIGTERM);
    });
    if (checks) {
      basic::ProgramChecks program_checks(basic::Pc1360());
      EXPECT_THROW(program_checks.CheckFile(reader, basic::Charset::kNone), Terminated);
    } else {
      EXPECT_THROW(ScanProgram(reader), Terminated);
    }
    stopper.join();
    ClearStopRequest();
    reader.Close();
  }
}

}  // namespace
}  // namespace pc::basic
