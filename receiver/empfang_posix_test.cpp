// empfang where only a POSIX host shows it: symbolic links.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "receiver/empfang.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::empfang {
namespace {

using testing::ReadFile;
using testing::TempDir;

// A target that is a symbolic link to nothing yet: the file is made where it leads.
TEST(Empfang, ATargetLinkThatLeadsToNothingGetsTheFileWhereItLeads) {
  TempDir dir;
  std::filesystem::create_directory("backups");
  ASSERT_EQ(::symlink("backups/NEW.BAS", "LINK.BAS"), 0);
  testing::SerialRig rig(serial::PocketMode::kDeaf);
  rig.com1.Transmit("10 A\r\x1A");
  rig.Run(RunEmpfang, {"LINK.BAS"});
  EXPECT_EQ(rig.exit_code, 0);
  EXPECT_TRUE(std::filesystem::is_symlink("LINK.BAS"));
  EXPECT_EQ(ReadFile("backups/NEW.BAS"), "10 A\r");
}

// A link that leads to itself is a path that cannot be followed (3, as the other programs
// give), found before the pocket computer is waited for.
TEST(Empfang, ALinkToItselfStopsWithError3BeforeTheWait) {
  TempDir dir;
  ASSERT_EQ(::symlink("SELF.BAS", "SELF.BAS"), 0);
  testing::SerialRig rig(serial::PocketMode::kDeaf);
  rig.com1.Transmit("10 A\r\x1A");
  std::string screen = rig.Run(RunEmpfang, {"SELF.BAS"});
  EXPECT_EQ(rig.exit_code, 3);
  EXPECT_NE(screen.find("COM 1 open!\nRuntime error 003 at "), std::string::npos) << screen;
}

}  // namespace
}  // namespace pc::empfang
