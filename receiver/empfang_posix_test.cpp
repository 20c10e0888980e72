// empfang where only a POSIX host shows it: symbolic links, a limit on a file's size.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "receiver/empfang.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::empfang {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A program of that many numbered lines.
std::string Program(int lines) {
  std::string program;
  for (int line = 1; line <= lines; ++line)
    program += std::to_string(line * 10) + " PRINT \"LINE " + std::to_string(line) + "\"\r";
  return program;
}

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

// A write that fails in the middle of a file (a disk that is full, a file size limit) ends
// the file there: what was written stays, said with how much arrived, and the run stops with
// the write's error.
TEST(Empfang, AWriteThatFailsKeepsWhatWasWritten) {
  TempDir dir;
  WriteFile("varnel.ini", "1\n9600\n");
  const std::string program = Program(9000);  // about 200 KB
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = before;
  limited.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  testing::SerialRig rig(serial::PocketMode::kDeaf);
  rig.com1.Transmit(program + "\x1A");
  ::testing::internal::CaptureStderr();
  rig.Run(RunEmpfang, {"P.BAS", "LATER.BAS"});
  std::string said = ::testing::internal::GetCapturedStderr();
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);
  EXPECT_NE(rig.exit_code, 0);
  std::string kept = ReadFile("P.BAS.received");
  EXPECT_EQ(kept, program.substr(0, 100000));
  EXPECT_NE(said.find("P.BAS: the file could not be written after 100000 bytes; the "),
            std::string::npos)
      << said;
  EXPECT_NE(said.find(" bytes received are in P.BAS.received"), std::string::npos) << said;
  EXPECT_FALSE(Exists("P.BAS"));
  EXPECT_FALSE(Exists("LATER.BAS"));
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
