// brisko and omblet as real processes: files beside the input, exit codes, access rights,
// the overwrite question answered at a real keyboard, and Ctrl-C.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/pty_run.hpp"
#include "tests/temp_dir.hpp"

namespace pc::testing {
namespace {

const std::string kBrisko = PC_BRISKO;
const std::string kOmblet = PC_OMBLET;

TEST(ConverterBinaries, WriteTheirCopiesBesideTheInput) {
  TempDir dir;
  ::mkdir("sub", 0755);
  WriteFile("sub/prog.bas", "10 A\n20 B\n");
  WriteFile("sub/dos.bas", "10 A\r\n20 B\r\n");
  std::string output;
  EXPECT_EQ(RunInPty({kBrisko, "sub/prog.bas", "-odd-name"}, "", &output), 0);
  EXPECT_EQ(ReadFile("sub/prog.BAS"), "10 A\r\n20 B\r\n");
  EXPECT_NE(output.find("File -odd-name was not found!\r\n"), std::string::npos);
  EXPECT_EQ(RunInPty({kOmblet, "sub/dos.bas"}, "", &output), 0);
  EXPECT_EQ(ReadFile("sub/dos.txt"), "10 A\n20 B\n");
  EXPECT_NE(output.find("Generating sub/dos.txt....done.\r\n"), std::string::npos) << output;
}

TEST(ConverterBinaries, OverwriteQuestionAtTheKeyboard) {
  TempDir dir;
  WriteFile("p.in", "A\rB\r");
  WriteFile("p.BAS", "old");
  PtyProcess brisko({kBrisko, "p.in"});
  ASSERT_TRUE(brisko.WaitFor("(y/n/a)?"));
  brisko.Send("Yx\x1b[Ay");  // ignored, ignored, an arrow key (ignored), then y
  EXPECT_EQ(brisko.Wait(), 0);
  EXPECT_NE(brisko.Output().find("Overwriting p.BAS.....done.\r\n"), std::string::npos);
  EXPECT_EQ(ReadFile("p.BAS"), "A\r\nB\r\n");
}

TEST(ConverterBinaries, InputClosedAtTheQuestionEndsLikeCtrlC) {
  TempDir dir;
  WriteFile("p.in", "A\rB\r");
  WriteFile("p.BAS", "old");
  PtyProcess brisko({kBrisko, "p.in"});
  ASSERT_TRUE(brisko.WaitFor("(y/n/a)?"));
  brisko.Send("\x03");
  EXPECT_EQ(brisko.Wait(), 255);
  EXPECT_EQ(ReadFile("p.BAS"), "old");
}

// Root may write anything, so the access cases run as an unprivileged user.
TEST(ConverterBinaries, ReadOnlyInputAndUnwritableDirectory) {
  TempDir dir;
  ::chmod(dir.Path().c_str(), 0777);
  WriteFile("ro.in", "A\rB\r");
  ::chmod("ro.in", 0444);
  std::string output;
  EXPECT_EQ(RunInPty({kBrisko, "ro.in"}, "", &output, {}, true), 0);
  EXPECT_NE(output.find("File ro.in was not found!"), std::string::npos) << output;

  ::mkdir("locked", 0777);
  WriteFile("locked/p.in", "A\r\nB\r\n");
  ::chmod("locked/p.in", 0666);
  ::chmod("locked", 0555);
  EXPECT_EQ(RunInPty({kOmblet, "locked/p.in"}, "", &output, {}, true), 5);
  EXPECT_NE(output.find("Generating locked/p.txt.Runtime error 005 at "), std::string::npos)
      << output;
  EXPECT_EQ(ReadFile("locked/p.in"), "A\r\nB\r\n");
}

// The note on a file's other names comes once its screen line has ended, never inside it.
TEST(ConverterBinaries, TheNoteOnOtherNamesComesAfterTheLine) {
  TempDir dir;
  WriteFile("H.BAS", "10 A\n20 B\n");
  ASSERT_EQ(::link("H.BAS", "H2.BAS"), 0);
  PtyProcess brisko({kBrisko, "H.BAS"});
  ASSERT_TRUE(brisko.WaitFor("(y/n/a)?"));
  brisko.Send("y");
  EXPECT_EQ(brisko.Wait(), 0);
  EXPECT_NE(brisko.Output().find("Overwriting H.BAS...........done.\r\nH.BAS has 1 more name "
                                 "(hard link) that keeps the old content\r\n"),
            std::string::npos)
      << brisko.Output();
}

TEST(ConverterBinaries, InPlaceFileOfAnotherUserIsNotTakenOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another owner";
  TempDir dir;
  ::chmod(dir.Path().c_str(), 0777);
  // Group-writable for the unprivileged user, owned by root: a replacement would be theirs.
  WriteFile("p.BAS", "10 A\n");
  ASSERT_EQ(::chown("p.BAS", 0, 65534), 0);
  ::chmod("p.BAS", 0664);
  PtyProcess brisko({kBrisko, "p.BAS"}, {}, /*as_unprivileged=*/true);
  ASSERT_TRUE(brisko.WaitFor("(y/n/a)?")) << brisko.Output();
  brisko.Send("y");
  EXPECT_EQ(brisko.Wait(), 5);
  EXPECT_EQ(ReadFile("p.BAS"), "10 A\n");
  struct stat info {};
  ASSERT_EQ(::stat("p.BAS", &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(EntriesIn("."), 1u);
}

}  // namespace
}  // namespace pc::testing
