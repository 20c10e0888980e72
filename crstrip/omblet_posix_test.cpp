// omblet where only a POSIX host shows it: a full disk, a file replaced by another program.
#include <gtest/gtest.h>
#include <unistd.h>

#include "crstrip/omblet.hpp"
#include "doubles/scripted_console.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::omblet {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;
using testing::WriteFile;

testing::ToolRun RunOmbletWith(std::vector<std::string> arguments, std::string_view answers = {}) {
  return testing::RunInProcess(RunOmblet, std::move(arguments), answers);
}

// Input and target are the same file here, and it changes between the question and its answer.
TEST(Omblet, InPlaceTargetSavedByAnotherProgramDuringTheQuestionIsKept) {
  TempDir dir;
  WriteFile("notes.txt", "old\r\n");
  ScriptedConsole console;
  console.Answer("y");
  console.on_keyboard_look = [&] {
    // The hook runs at each look at the keyboard, so it holds back until the question is on the
    // screen.
    if (console.Screen().find("(y/n/a)?") == std::string::npos || Exists("saved")) return;
    WriteFile("saved", "new\r\n");
    // Renaming puts a different file under the name, where a plain rewrite would change the
    // contents of the same one.
    ASSERT_EQ(::rename("saved", "notes.txt"), 0);
  };
  Tool tool{console, {"notes.txt"}};
  EXPECT_EQ(GuardedRun(console, [&] { return RunOmblet(tool); }), 5);
  EXPECT_EQ(ReadFile("notes.txt"), "new\r\n");
}

TEST(Omblet, FullDiskKeepsTheInput) {
  TempDir dir;
  WriteFile("A.BAS", "10 A\r\n");
  // Writes to /dev/full fail as on a full disk, so none has to be filled. The link also makes
  // A.txt exist, which is why the run needs a "y".
  ASSERT_EQ(::symlink("/dev/full", "A.txt"), 0);
  testing::ToolRun run = RunOmbletWith({"A.BAS"}, "y");
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_EQ(ReadFile("A.BAS"), "10 A\r\n");
}

}  // namespace
}  // namespace pc::omblet
