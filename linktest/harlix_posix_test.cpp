// harlix where only a POSIX host shows it: an advice file named by a symbolic link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "linktest/harlix.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::harlix {
namespace {

using testing::EntriesIn;
using testing::TempDir;

// --advice writes only a new file, never through a link: a name at which a link stands, also
// one that leads to nothing yet, is refused before the dialogue, and nothing is made where it
// leads.
TEST(HarlixAdvice, ALinkAtTheNameIsRefusedBeforeTheDialogue) {
  TempDir dir;
  ASSERT_EQ(::symlink("elsewhere/CABLE.INI", "DANGLING.INI"), 0);
  std::filesystem::create_directory("elsewhere");
  ASSERT_EQ(::symlink("SELF.INI", "SELF.INI"), 0);
  for (const char* name : {"DANGLING.INI", "SELF.INI"}) {
    testing::SerialRig rig(serial::PocketMode::kWaitingForLine);
    ::testing::internal::CaptureStderr();
    const std::string screen = rig.Run(RunHarlix, {std::string("--advice=") + name}, "1\r");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.exit_code, 2) << name;
    EXPECT_EQ(screen, "") << name;
    EXPECT_EQ(said, std::string("harlix: ") + name +
                        " is there already: --advice writes only a new file\n");
  }
  EXPECT_EQ(EntriesIn("elsewhere"), 0u);
  EXPECT_EQ(EntriesIn(dir.Path()), 3u);
}

}  // namespace
}  // namespace pc::harlix
