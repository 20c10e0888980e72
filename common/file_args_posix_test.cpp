#include "common/file_args.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/temp_dir.hpp"

namespace pc {
namespace {

using testing::TempDir;
using testing::WriteFile;

TEST(FileExists, OnlyPlainFilesAreInputs) {
  TempDir dir;
  WriteFile("plain.bas", "10 END\r");
  ::mkdir("folder", 0755);
  ASSERT_EQ(::mkfifo("pipe.bas", 0644), 0);
  ASSERT_EQ(::symlink("/dev/null", "null.bas"), 0);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  struct Case {
    std::string name;
    bool exists;  // FileExists: can be opened for reading and writing
    bool input;   // InputFileExists: also a plain file with a length
  } cases[] = {
      {"plain.bas", true, true},
      {"", false, false},
      {"missing.bas", false, false},
      {"folder", false, false},
      {"pipe.bas", false, false},  // never opened as a file: it has no length, and may block
      {"/dev/fd/" + std::to_string(ends[0]), false, false},
      {"null.bas", true, false},  // a device can be written (an output), not measured
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExists(c.name), c.exists) << c.name;
    EXPECT_EQ(InputFileExists(c.name), c.input) << c.name;
  }
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace pc
