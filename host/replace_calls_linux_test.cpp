// The replacement's calls where Linux shows what they do to a folder (inotify) and how far
// links are followed.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/replace_calls.hpp"
#include "tests/temp_dir.hpp"

namespace pc {
namespace {

using testing::TempDir;
using testing::WriteFile;

// The names that got a file made in the watched folder since the watch began.
std::string CreatedNames(int watch) {
  std::string names;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      auto* event = reinterpret_cast<inotify_event*>(at);
      if ((event->mask & IN_CREATE) && event->len > 0) names += std::string(event->name) + " ";
      at += sizeof(inotify_event) + event->len;
    }
  }
  return names;
}

// Testing whether a name can be made never makes a file of that name: another program may
// save there at that moment, and a file made and removed there would take its save away.
TEST(CheckCanCreate, NeverMakesAFileOfTheName) {
  TempDir dir;
  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, ".", IN_CREATE), 0);
  EXPECT_EQ(CheckCanCreate("NEW.BAS"), 0);
  std::string created = CreatedNames(watch);
  ::close(watch);
  EXPECT_EQ(created.find("NEW.BAS"), std::string::npos) << created;
  EXPECT_NE(created.find(".pc1360kit-"), std::string::npos) << created;  // the folder was tried
  // What the host refuses is said all the same.
  EXPECT_EQ(CheckCanCreate(std::string(300, 'N')), ENAMETOOLONG);
  EXPECT_EQ(CheckCanCreate("no/such/folder/P.BAS"), ENOENT);
  ASSERT_EQ(::symlink("SELF", "SELF"), 0);
  EXPECT_EQ(CheckCanCreate("SELF"), ELOOP);
}

// A file moved to a name that another file took meanwhile leaves that file as it is.
TEST(MoveWithoutReplacing, NeverReplacesAFile) {
  TempDir dir;
  WriteFile("FROM", "new");
  WriteFile("TO", "somebody's");
  int error = MoveWithoutReplacing("FROM", "TO");
  EXPECT_TRUE(IsNameTaken(error)) << error;
  EXPECT_EQ(testing::ReadFile("TO"), "somebody's");
  EXPECT_EQ(testing::ReadFile("FROM"), "new");
  EXPECT_EQ(MoveWithoutReplacing("FROM", "FREE"), 0);
  EXPECT_EQ(testing::ReadFile("FREE"), "new");
}

}  // namespace
}  // namespace pc
