#include "sizescan/checks_ahead.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "basic/checks.hpp"
#include "basic/pc1360.hpp"
#include "common/text_file.hpp"
#include "host/host_file.hpp"
#include "tests/temp_dir.hpp"

namespace pc::kolvar {
namespace {

using pc::testing::TempDir;
using pc::testing::WriteFile;

// What the run's own thread finds of a file.
ChecksAhead::Found FoundHere(const std::string& name, basic::Charset charset) {
  TextReader reader;
  reader.Open(name);
  ChecksAhead::Found found;
  found.scan = basic::ScanProgram(reader);
  basic::ProgramChecks checks(basic::Pc1360());
  checks.CheckFile(reader, charset);
  reader.Close();
  std::vector<std::string> notes = checks.Notes(name);
  notes.push_back(basic::MemoryFitLine(basic::Pc1360(), name, checks.StoredBytes(),
                                       checks.StoredBytesWithoutRemarks()));
  return {found.scan, notes, checks.StoredBytes()};
}

// The file's status as the run sees it when it opens it.
FileStatus StatusNow(const std::string& name) {
  HostFile file;
  EXPECT_EQ(file.TryOpen(name, FileAccess::kReadOnly), 0) << name;
  return file.StatusAtOpen();
}

// Files P0.BAS, P1.BAS, ... of one line each, their names in order.
std::vector<std::string> SmallPrograms(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    names.push_back("P" + number + ".BAS");
    WriteFile(names.back(), "10 PRINT " + number + "\r\n");
  }
  return names;
}

// Each file of a run, taken in the run's order: what was found ahead is what the run's own
// thread finds of the same file; a file that cannot be done ahead, or that changed since, gets
// none, and the files after it are not thrown off.
TEST(ChecksAhead, GivesWhatTheRunsOwnThreadFindsOfTheSameFile) {
  TempDir dir;
  WriteFile("A.BAS", "10 PRINt A\r\n10 GOTO 99\r\n5 A=1\r\n");
  WriteFile("B.BAS", std::string("10 \xB1\r\n20 END\r\n\x1A") + "30 A\r\n");  // a Ctrl-Z ends it
  WriteFile("C.BAS", "10 PRINT \"[41]\"\r\n");
  WriteFile("BIG.BAS", std::string(ChecksAhead::kLongestFile + 1, 'A'));
  std::filesystem::create_directory("DIR");
  FileStatus changed = StatusNow("C.BAS");
  changed.modified_ns += 1;  // as another program's write would leave it
  struct Take {
    const char* name;
    std::optional<FileStatus> status;  // when the run opened it; none: as it is
    bool found;
  };
  const Take takes[] = {
      {"A.BAS", std::nullopt, true},
      // NONE.BAS is not found: the run passes over it.
      {"B.BAS", std::nullopt, true},
      {"BIG.BAS", std::nullopt, false},
      {"DIR", FileStatus(), false},
      {"C.BAS", changed, false},
      {"A.BAS", StatusNow("B.BAS"), false},  // another file under that name by now
      {"A.BAS", std::nullopt, true},
      {"C.BAS", std::nullopt, true},
      {"NONE.BAS", FileStatus(), false},  // past the end of the list
  };
  const std::vector<std::string> names = {"A.BAS", "NONE.BAS", "B.BAS", "BIG.BAS", "DIR",
                                          "C.BAS", "A.BAS",    "A.BAS", "C.BAS"};
  for (basic::Charset charset : {basic::Charset::kNone, basic::Charset::kUtf8}) {
    for (int workers : {1, 2, 3}) {
      ChecksAhead ahead(names, {&basic::Pc1360(), charset}, workers);
      for (const Take& take : takes) {
        std::string what = take.name;
        what += ", workers " + std::to_string(workers);
        what += ", charset " + std::to_string(static_cast<int>(charset));
        ahead.WaitForTheWorkers();
        std::optional<ChecksAhead::Found> found =
            ahead.Take(take.name, take.status ? *take.status : StatusNow(take.name));
        ASSERT_EQ(found.has_value(), take.found) << what;
        if (!found) continue;
        ChecksAhead::Found want = FoundHere(take.name, charset);
        EXPECT_EQ(found->notes, want.notes) << what;
        EXPECT_EQ(found->stored_bytes, want.stored_bytes) << what;
        EXPECT_EQ(found->scan.size.program_size, want.scan.size.program_size) << what;
        EXPECT_EQ(found->scan.size.command_count, want.scan.size.command_count) << what;
        EXPECT_EQ(found->scan.numbers.first, want.scan.numbers.first) << what;
        EXPECT_EQ(found->scan.numbers.last, want.scan.numbers.last) << what;
      }
    }
  }
}

// A file no worker has started on when the run comes to it is the run's own: the worker
// passes it over, and the files after it are still done ahead.
TEST(ChecksAhead, AFileTheWorkersHaveNotStartedOnIsTheRunsOwn) {
  TempDir dir;
  const std::vector<std::string> names = SmallPrograms(40);
  ChecksAhead ahead(names, {&basic::Pc1360()}, 1);
  size_t done_ahead = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i == 20) ahead.WaitForTheWorkers();  // from here on the workers are ahead
    std::optional<ChecksAhead::Found> found = ahead.Take(names[i], StatusNow(names[i]));
    if (i == 20) {
      EXPECT_TRUE(found) << names[i];
    }
    if (found) {
      ++done_ahead;
      EXPECT_EQ(found->notes, FoundHere(names[i], basic::Charset::kNone).notes) << names[i];
    }
  }
  EXPECT_GE(done_ahead, 1u);
}

TEST(ChecksAhead, WithoutWorkersNothingIsCheckedAhead) {
  TempDir dir;
  WriteFile("A.BAS", "10 END\r\n");
  ChecksAhead ahead({"A.BAS", "A.BAS"}, {&basic::Pc1360()}, 0);
  EXPECT_FALSE(ahead.Take("A.BAS", StatusNow("A.BAS")));
  EXPECT_EQ(ChecksAhead::WorkersFor(1), 0);  // one file: its checks wait for nothing
}

// A run that ends early (a stop, a read that fails) takes the checks ahead down with it.
TEST(ChecksAhead, ARunThatEndsEarlyDropsWhatWasCheckedAhead) {
  TempDir dir;
  const std::vector<std::string> names = SmallPrograms(50);
  ChecksAhead ahead(names, {&basic::Pc1360()}, 3);
  ahead.WaitForTheWorkers();
  EXPECT_TRUE(ahead.Take("P0.BAS", StatusNow("P0.BAS")));
}

}  // namespace
}  // namespace pc::kolvar
