// The real renum binary in a pseudo-terminal: the question's raw keys, exit codes, and the
// rights of a file it replaces.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/pty_run.hpp"
#include "tests/temp_dir.hpp"

namespace pc::testing {
namespace {

const std::string kRenum = PC_RENUM;

TEST(RenumBinary, RenumbersAfterARawKeyAndKeepsTheFilesRights) {
  TempDir dir;
  WriteFile("A.BAS", "1 GOTO 2\r\n2 GOTO 1\r\n");
  ASSERT_EQ(::chmod("A.BAS", 0640), 0);
  std::string output;
  EXPECT_EQ(RunInPty({kRenum, "A.BAS"}, "y", &output), 0);
  EXPECT_NE(output.find("Overwriting A.BAS.\r\nA.BAS: 2 lines renumbered 10-20 by 10; 2 jump "
                        "targets rewritten\r\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(ReadFile("A.BAS"), "10 GOTO 20\r\n20 GOTO 10\r\n");
  struct stat status {};
  ASSERT_EQ(::stat("A.BAS", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);  // no temporary file left
}

TEST(RenumBinary, ExitCodesForARefusedFileAndABadOption) {
  TempDir dir;
  WriteFile("BAD.BAS", "10 GOTO A\r\n");
  std::string output;
  EXPECT_EQ(RunInPty({kRenum, "BAD.BAS"}, "", &output), 1);
  EXPECT_NE(output.find("BAD.BAS:1: line 10: GOTO A: a computed target"), std::string::npos)
      << output;
  EXPECT_EQ(RunInPty({kRenum, "--step", "x", "BAD.BAS"}, "", &output), 2);
  EXPECT_NE(output.find("usage: renum"), std::string::npos) << output;
  EXPECT_EQ(ReadFile("BAD.BAS"), "10 GOTO A\r\n");
}

}  // namespace
}  // namespace pc::testing
