// brisko where only a POSIX host shows it: links, access rights and owners, pipes, a full
// disk, files replaced by another program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>

#include "doubles/scripted_console.hpp"
#include "lineconv/brisko.hpp"
#include "tests/posix_fixtures.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::brisko {
namespace {

using testing::EntriesIn;
using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;
using testing::WriteFile;

testing::ToolRun RunBriskoWith(std::vector<std::string> arguments, std::string_view answers = {}) {
  return testing::RunInProcess(RunBrisko, std::move(arguments), answers);
}

TEST(Brisko, OutputThatIsTheInputItself) {
  TempDir dir;
  WriteFile("PROG.BAS", "10 A\n20 B\n");
  ::chmod("PROG.BAS", 0640);
  ASSERT_EQ(::symlink("PROG.BAS", "LINK.BAS"), 0);
  // n: nothing touched.
  RunBriskoWith({"PROG.BAS"}, "n");
  EXPECT_EQ(ReadFile("PROG.BAS"), "10 A\n20 B\n");
  // y: converted in full through a temporary file; a symbolic link still leads to it.
  testing::ToolRun run = RunBriskoWith({"LINK.BAS"}, "y");
  EXPECT_EQ(run.screen,
            "\fbrisko.exe LINK.BAS \nOverwrite file LINK.BAS (y/n/a)?\n"
            "Overwriting LINK.BAS...........done.\n");
  EXPECT_EQ(ReadFile("PROG.BAS"), "10 A\r\n20 B\r\n");
  struct stat info {};
  ASSERT_EQ(::lstat("LINK.BAS", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(::stat("PROG.BAS", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // No temporary file is left behind.
  EXPECT_EQ(EntriesIn(dir.Path()), 2u);
}

TEST(Brisko, FullDiskStopsWith101AndLeavesTheInput) {
  TempDir dir;
  WriteFile("P.IN", "A\rB\r");
  ASSERT_EQ(::symlink("/dev/full", "P.BAS"), 0);
  testing::ToolRun run = RunBriskoWith({"P.IN"}, "y");
  EXPECT_EQ(run.exit_code, 101);
  // No dot stands for bytes that were not written: the first one's write fails.
  EXPECT_NE(run.screen.find("Overwriting P.BAS.Runtime error 101 at "), std::string::npos)
      << run.screen;
  EXPECT_EQ(ReadFile("P.IN"), "A\rB\r");
}

TEST(Brisko, InPlaceTargetSavedByAnotherProgramDuringTheQuestionIsKept) {
  // While the question waits, an editor saves a new version (written elsewhere and renamed
  // over the name, or written into the same file), or the user takes the write right away
  // (a chmod changes neither size nor modification time). Standard error says why before the
  // run-time error stops the run.
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    std::string stays;
    mode_t mode;
  };
  const Case cases[] = {
      {"renamed over",
       [] {
         WriteFile("PROG.BAS.new", "10 NEW\n");
         ASSERT_EQ(::rename("PROG.BAS.new", "PROG.BAS"), 0);
       },
       "10 NEW\n", 0644},
      {"written into", [] { WriteFile("PROG.BAS", "10 NEWER AND LONGER\n"); },
       "10 NEWER AND LONGER\n", 0644},
      {"made read-only", [] { ::chmod("PROG.BAS", 0444); }, "10 A\n20 B\n", 0444},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile("PROG.BAS", "10 A\n20 B\n");
    ::chmod("PROG.BAS", 0644);
    ScriptedConsole console;
    console.Answer("y");
    bool saved = false;
    console.on_keyboard_look = [&] {
      if (saved || console.Screen().find("(y/n/a)?") == std::string::npos) return;
      saved = true;
      c.meanwhile();
    };
    Tool tool{console, {"PROG.BAS"}};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GuardedRun(console, [&] { return RunBrisko(tool); }), 5) << c.what;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "PROG.BAS changed while it was worked on (another program wrote it, or its rights "
              "changed): it is kept as it is\n")
        << c.what;
    EXPECT_NE(console.Screen().find("Runtime error 005 at "), std::string::npos);
    EXPECT_EQ(ReadFile("PROG.BAS"), c.stays) << c.what;
    struct stat info {};
    ASSERT_EQ(::stat("PROG.BAS", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.mode) << c.what;
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);  // the temporary file is gone
  }
}

TEST(Brisko, InPlaceKeepsOwnerGroupAndModeAndTakesLongNames) {
  TempDir dir;
  std::string name = std::string(240, 'p') + ".BAS";
  WriteFile(name, "10 A\n");
  ::chmod(name.c_str(), 0640);
  bool root = testing::RunningAsRoot();
  if (root) {
    ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);  // a file of another user
  }
  testing::ToolRun run = RunBriskoWith({name}, "y");
  EXPECT_EQ(run.exit_code, 0) << run.screen;
  EXPECT_EQ(ReadFile(name), "10 A\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(name.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(Brisko, OutputThatIsAPipeIsRefused) {
  TempDir dir;
  WriteFile("PROG.TXT", "10 A\n");
  ASSERT_EQ(::mkfifo("PROG.BAS", 0644), 0);
  testing::ToolRun run = RunBriskoWith({"PROG.TXT"}, "y");
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_NE(run.screen.find("Generating PROG.BAS.Runtime error 005 at "), std::string::npos)
      << run.screen;
}

TEST(Brisko, UnwritableDirectoryStopsWithError5) {
  if (testing::RunningAsRoot()) GTEST_SKIP() << "root may write anywhere; see e2e";
  TempDir dir;
  ::mkdir("RO", 0755);
  WriteFile("RO/P.IN", "A\rB\r");
  ::chmod("RO", 0555);
  testing::ToolRun run = RunBriskoWith({"RO/P.IN"});
  EXPECT_EQ(run.exit_code, 5);
}

#ifdef __linux__
// An access ACL in the kernel's own form: a version, then tag, permissions and id per entry,
// sorted by tag: the owner rw, user 65534 rw, the owning group r, the mask rw, others none.
std::string NamedUserAcl() {
  std::string acl;
  auto put16 = [&](uint16_t v) {
    acl.append({static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)});
  };
  auto put32 = [&](uint32_t v) {
    put16(static_cast<uint16_t>(v & 0xFFFF));
    put16(static_cast<uint16_t>(v >> 16));
  };
  auto entry = [&](uint16_t tag, uint16_t permissions, uint32_t id) {
    put16(tag);
    put16(permissions);
    put32(id);
  };
  put32(2);
  entry(0x01, 6, 0xFFFFFFFF);  // owner
  entry(0x02, 6, 65534);       // a named user
  entry(0x04, 4, 0xFFFFFFFF);  // the owning group
  entry(0x10, 6, 0xFFFFFFFF);  // the mask
  entry(0x20, 0, 0xFFFFFFFF);  // others
  return acl;
}

std::string Attribute(const std::string& name, const char* attribute) {
  char value[256];
  ssize_t got = ::getxattr(name.c_str(), attribute, value, sizeof value);
  return got < 0 ? std::string() : std::string(value, static_cast<size_t>(got));
}

// The new file gets the old one's ACL and user attributes: no named user loses its right,
// and the owning group gains none.
TEST(Brisko, InPlaceKeepsTheAclAndUserAttributes) {
  TempDir dir;
  WriteFile("ACL.BAS", "10 A\n");
  ::chmod("ACL.BAS", 0640);
  const std::string acl = NamedUserAcl();
  if (::setxattr("ACL.BAS", "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
      ::setxattr("ACL.BAS", "user.note", "keep", 4, 0) != 0)
    GTEST_SKIP() << "this file system keeps no ACLs or user attributes";
  struct stat before {};
  ASSERT_EQ(::stat("ACL.BAS", &before), 0);
  testing::ToolRun run = RunBriskoWith({"ACL.BAS"}, "y");
  EXPECT_EQ(run.exit_code, 0) << run.screen;
  EXPECT_EQ(ReadFile("ACL.BAS"), "10 A\r\n");
  EXPECT_EQ(Attribute("ACL.BAS", "system.posix_acl_access"), acl);
  EXPECT_EQ(Attribute("ACL.BAS", "user.note"), "keep");
  struct stat after {};
  ASSERT_EQ(::stat("ACL.BAS", &after), 0);
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

// A folder whose default ACL gives a named user rights: the temporary file gets them from the
// folder, but the file it replaces had no ACL, so neither has the new one (nobody gains a
// right), and its mode is the old one's.
TEST(Brisko, InPlaceGivesNoRightTheFolderDefaultWouldAdd) {
  TempDir dir;
  ::mkdir("SHARED", 0755);
  const std::string acl = NamedUserAcl();
  if (::setxattr("SHARED", "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "this file system keeps no ACLs";
  WriteFile("SHARED/PROG.BAS", "10 A\n");
  // A file made there now has the folder's entries; this one is taken back to plain rights.
  ::removexattr("SHARED/PROG.BAS", "system.posix_acl_access");
  ::chmod("SHARED/PROG.BAS", 0640);
  testing::ToolRun run = RunBriskoWith({"SHARED/PROG.BAS"}, "y");
  EXPECT_EQ(run.exit_code, 0) << run.screen;
  EXPECT_EQ(ReadFile("SHARED/PROG.BAS"), "10 A\r\n");
  EXPECT_EQ(Attribute("SHARED/PROG.BAS", "system.posix_acl_access"), "");
  struct stat info {};
  ASSERT_EQ(::stat("SHARED/PROG.BAS", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}
#endif

// A file with another name is replaced under this one; the user is told that the other name
// keeps the old content.
TEST(Brisko, InPlaceSaysThatOtherNamesKeepTheOldContent) {
  TempDir dir;
  WriteFile("H.BAS", "10 A\n");
  ASSERT_EQ(::link("H.BAS", "H2.BAS"), 0);
  ::testing::internal::CaptureStderr();
  testing::ToolRun run = RunBriskoWith({"H.BAS"}, "y");
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.exit_code, 0) << run.screen;
  EXPECT_EQ(ReadFile("H.BAS"), "10 A\r\n");
  EXPECT_EQ(ReadFile("H2.BAS"), "10 A\n");
  EXPECT_EQ(said, "H.BAS has 1 more name (hard link) that keeps the old content\n");
}

}  // namespace
}  // namespace pc::brisko
