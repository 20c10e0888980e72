// kolvar's log where only a POSIX host shows it: a full disk, access rights.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sizescan/kolvar.hpp"
#include "tests/posix_fixtures.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::kolvar {
namespace {

using pc::testing::ReadFile;
using pc::testing::TempDir;
using pc::testing::WriteFile;

testing::ToolRun RunKolvarWith(std::vector<std::string> arguments, std::string_view answers = {}) {
  return testing::RunInProcess(RunKolvar, std::move(arguments), answers);
}

TEST(Kolvar, LogOnFullDiskStopsWithError101) {
  TempDir dir;
  ASSERT_EQ(::symlink("/dev/full", "prglist.txt"), 0);
  WriteFile("A.BAS", "10 END\r\n");
  testing::ToolRun run = RunKolvarWith({"A.BAS", "A.BAS"});
  EXPECT_EQ(run.exit_code, 101);
  // The failing log write comes before the result line; the second file is never reached.
  size_t error = run.screen.find("Scanning size... Runtime error 101 at ");
  EXPECT_NE(error, std::string::npos) << run.screen;
  EXPECT_EQ(run.screen.find("A.BAS", run.screen.find("Scanning")), std::string::npos);
}

TEST(Kolvar, ReadOnlyLogStopsWithError5BeforeTheBanner) {
  if (pc::testing::RunningAsRoot()) GTEST_SKIP() << "root may write a read-only file; see e2e";
  TempDir dir;
  WriteFile("prglist.txt", "kept\r\n");
  ::chmod("prglist.txt", 0444);
  testing::ToolRun run = RunKolvarWith({"A.BAS"});
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_EQ(run.screen.substr(0, 20), "\fRuntime error 005 a");
  EXPECT_EQ(ReadFile("prglist.txt"), "kept\r\n");
}

}  // namespace
}  // namespace pc::kolvar
