// varnel's settings where only a POSIX host shows it: a really full disk, a pipe, access
// rights.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "sender/varnel.hpp"
#include "tests/posix_fixtures.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::varnel {
namespace {

using serial::PocketMode;
using testing::TempDir;
using testing::WriteFile;

struct VarnelRig : testing::SerialRig {
  VarnelRig() : SerialRig(PocketMode::kLoadingProgram) {}
  std::string Run(std::vector<std::string> arguments) {
    return SerialRig::Run(RunVarnel, std::move(arguments));
  }
};

TEST(Varnel, SettingsThatCannotBeCreatedLeaveNothing) {
  TempDir dir;
  testing::SmallFileSystem disk(dir, 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "no file system of our own can be mounted here";
  disk.Fill("filler");
  VarnelRig rig;
  std::string screen = rig.Run({"P.BAS"});
  EXPECT_EQ(rig.exit_code, 101);
  EXPECT_EQ(screen.substr(0, 18), "Runtime error 101 ");
  // No empty settings file that a later run would read as port "COM 0".
  std::vector<std::string> left;
  for (auto& entry : std::filesystem::directory_iterator(".")) left.push_back(entry.path());
  EXPECT_EQ(left, std::vector<std::string>{"./filler"});
}

TEST(Varnel, SettingsNameThatIsNoFileStopsWithError5) {
  TempDir dir;
  ASSERT_EQ(::mkfifo("varnel.ini", 0644), 0);
  VarnelRig rig;
  std::string screen = rig.Run({"P.BAS"});
  EXPECT_EQ(rig.exit_code, 5);
  EXPECT_EQ(screen.substr(0, 18), "Runtime error 005 ");
}

TEST(Varnel, ReadOnlySettingsFileStopsWithError5) {
  if (testing::RunningAsRoot()) GTEST_SKIP() << "root may write a read-only file; see e2e";
  TempDir dir;
  WriteFile("varnel.ini", "1\r\n1200\r\n");
  ::chmod("varnel.ini", 0444);
  VarnelRig rig;
  rig.Run({"P.BAS"});
  EXPECT_EQ(rig.exit_code, 5);
}

// A settings name that is a symbolic link to nothing yet: the file is made where it leads,
// as a shell's ">" makes it, and the link stays.
TEST(Varnel, SettingsLinkThatLeadsToNothingGetsTheFileWhereItLeads) {
  TempDir dir;
  std::filesystem::create_directory("conf");
  ASSERT_EQ(::symlink("conf/pc1360.ini", "varnel.ini"), 0);
  VarnelRig rig;
  rig.Run({"NOTHING.BAS"});
  EXPECT_EQ(rig.exit_code, 0);
  EXPECT_TRUE(std::filesystem::is_symlink("varnel.ini"));
  EXPECT_EQ(testing::ReadFile("conf/pc1360.ini"), "1\r\n1200\r\n");
}

}  // namespace
}  // namespace pc::varnel
