#include "sizescan/checks_ahead.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "basic/checks.hpp"
#include "tests/temp_dir.hpp"

namespace pc::kolvar {
namespace {

using pc::testing::TempDir;
using pc::testing::WriteFile;

// What the checks on the run's own thread find of bytes.
ChecksAhead::Found CheckedHere(const std::string& name, std::string_view bytes,
                               basic::Charset charset) {
  basic::ProgramChecks checks;
  checks.CheckText(bytes, charset);
  return {checks.Notes(name), checks.StoredBytes()};
}

// Each file of a run, taken in the run's order: what was checked ahead is what the run's own
// checks find of the same bytes; a file that cannot be checked ahead, or whose bytes the run
// read otherwise, gets none, and the files after it are not thrown off.
TEST(ChecksAhead, GivesWhatTheRunsOwnChecksFindOfTheSameBytes) {
  TempDir dir;
  const std::string notes = "10 PRINt A\r\n10 GOTO 99\r\n5 A=1\r\n";
  WriteFile("A.BAS", notes);
  WriteFile("B.BAS", std::string("10 \xB1\r\n20 END\r\n\x1A") + "30 A\r\n");  // a Ctrl-Z ends it
  WriteFile("C.BAS", "10 PRINT \"[41]\"\r\n");
  WriteFile("BIG.BAS", std::string(ChecksAhead::kLongestFile + 1, 'A'));
  std::filesystem::create_directory("DIR");
  struct Take {
    const char* name;
    std::optional<std::string> bytes;  // as the run read them
    bool found;
  };
  const Take takes[] = {
      {"A.BAS", notes, true},
      // NONE.BAS is not found: the run passes over it.
      {"B.BAS", "10 \xB1\r\n20 END\r\n", true},
      {"BIG.BAS", std::string(ChecksAhead::kLongestFile + 1, 'A'), false},
      {"DIR", std::string(), false},
      {"C.BAS", "10 PRINT \"[42]\"\r\n", false},  // changed after it was checked ahead
      {"A.BAS", std::nullopt, false},             // read in more than one block
      {"A.BAS", notes, true},
      {"C.BAS", "10 PRINT \"[41]\"\r\n", true},
      {"NONE.BAS", std::nullopt, false},  // past the end of the list
  };
  const std::vector<std::string> names = {"A.BAS", "NONE.BAS", "B.BAS", "BIG.BAS", "DIR",
                                          "C.BAS", "A.BAS",    "A.BAS", "C.BAS"};
  for (basic::Charset charset : {basic::Charset::kNone, basic::Charset::kUtf8}) {
    for (int workers : {1, 2, 3}) {
      ChecksAhead ahead(names, charset, workers);
      for (const Take& take : takes) {
        std::string what = take.name;
        what += ", workers " + std::to_string(workers);
        what += ", charset " + std::to_string(static_cast<int>(charset));
        std::optional<std::string_view> bytes;
        if (take.bytes) bytes = *take.bytes;
        std::optional<ChecksAhead::Found> found = ahead.Take(take.name, bytes);
        ASSERT_EQ(found.has_value(), take.found) << what;
        if (!found) continue;
        ChecksAhead::Found want = CheckedHere(take.name, *take.bytes, charset);
        EXPECT_EQ(found->notes, want.notes) << what;
        EXPECT_EQ(found->stored_bytes, want.stored_bytes) << what;
      }
    }
  }
}

TEST(ChecksAhead, WithoutWorkersNothingIsCheckedAhead) {
  TempDir dir;
  WriteFile("A.BAS", "10 END\r\n");
  ChecksAhead ahead({"A.BAS", "A.BAS"}, basic::Charset::kNone, 0);
  EXPECT_EQ(ahead.Take("A.BAS", std::string_view("10 END\r\n")), std::nullopt);
  EXPECT_EQ(ChecksAhead::WorkersFor(1), 0);  // one file: its checks wait for nothing
}

// A run that ends early (a stop, a read that fails) takes the checks ahead down with it.
TEST(ChecksAhead, ARunThatEndsEarlyDropsWhatWasCheckedAhead) {
  TempDir dir;
  std::vector<std::string> names;
  for (int i = 0; i < 50; ++i) {
    const std::string number = std::to_string(i);
    names.push_back("P" + number + ".BAS");
    WriteFile(names.back(), "10 PRINT " + number + "\r\n");
  }
  ChecksAhead ahead(names, basic::Charset::kNone, 3);
  EXPECT_TRUE(ahead.Take("P0.BAS", std::string_view("10 PRINT 0\r\n")));
}

}  // namespace
}  // namespace pc::kolvar
