// Files where only Windows shows it: other names of the same file, device names, and the
// error codes of the Win32 calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <ctime>

#include "base/run_error.hpp"
#include "common/file_args.hpp"
#include "host/host_errors.hpp"
#include "host/host_file.hpp"
#include "lineconv/brisko.hpp"
#include "renum/renum.hpp"
#include "sizescan/kolvar.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(HostFileWin32, HardLinksAndOtherCaseNamesAreTheSameFile) {
  TempDir dir;
  WriteFile("prog.bas", "10 A\n");
  ASSERT_TRUE(CreateHardLinkW(L"link.bas", L"prog.bas", nullptr));
  FileStatus a, b, c;
  ASSERT_TRUE(StatusOf("prog.bas", &a));
  ASSERT_TRUE(StatusOf("link.bas", &b));
  ASSERT_TRUE(StatusOf("PROG.BAS", &c));
  EXPECT_TRUE(a.SameFile(b));
  EXPECT_TRUE(a.SameFile(c));
  EXPECT_TRUE(a.regular);
  // brisko on prog.bas writes prog.BAS: the input itself, converted through a temporary file
  // that replaces it; the hard link keeps the old bytes, as on POSIX.
  testing::ToolRun run = testing::RunInProcess(brisko::RunBrisko, {"prog.bas"}, "y");
  EXPECT_EQ(run.exit_code, 0) << run.screen;
  EXPECT_NE(run.screen.find("Overwriting prog.BAS...."), std::string::npos) << run.screen;
  EXPECT_EQ(ReadFile("prog.bas"), "10 A\r\n");
  EXPECT_EQ(ReadFile("link.bas"), "10 A\n");
  EXPECT_EQ(testing::EntriesIn(dir.Path()), 2u);  // prog.bas and link.bas, no temporary file
}

// A file's time comes out as nanoseconds since 1970, as on POSIX: a file written now has
// about the time of now (counted from 1601 first, it overflowed for every date after 1893).
TEST(HostFileWin32, FileTimesAreNanosecondsSince1970) {
  TempDir dir;
  WriteFile("now.bas", "x");
  FileStatus status;
  ASSERT_TRUE(StatusOf("now.bas", &status));
  const int64_t now_s = static_cast<int64_t>(std::time(nullptr));
  EXPECT_NEAR(static_cast<double>(status.modified_ns / 1000000000), static_cast<double>(now_s),
              60.0);
}

TEST(HostFileWin32, DeviceNamesAreNeverOpenedAsFiles) {
  TempDir dir;
  // COM1 with a colon would open the real port (DTR and RTS raised) before "not found".
  for (const char* name : {"CON", "nul", "COM1", "com1.txt", "LPT9.BAS", "sub\\AUX.x", "PRN ",
                           "COM1:", "AUX:", "COM1:.bas", "CONOUT$", "\\\\.\\COM1"}) {
    EXPECT_FALSE(FileExists(name)) << name;
    HostFile file;
    EXPECT_EQ(file.TryOpen(name, FileAccess::kCreate), ERROR_ACCESS_DENIED) << name;
  }
  EXPECT_FALSE(std::filesystem::exists("com1.txt"));
}

// A file that a viewer holds open for reading only, or that is read-only, fails the probe
// (which opens for reading and writing) and is "not found" as always; standard error says why.
// Wine run by root opens a read-only file for writing all the same: that case is left out then.
TEST(HostFileWin32, AFileHeldOrReadOnlySaysWhyBesideNotFound) {
  TempDir dir;
  WriteFile("U.BAS", "10 A\n");
  WriteFile("R.BAS", "10 A\n");
  ASSERT_TRUE(SetFileAttributesW(L"R.BAS", FILE_ATTRIBUTE_READONLY));
  HANDLE held =
      CreateFileW(L"U.BAS", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  HostFile probe;
  const bool read_only_refused = probe.TryOpen("R.BAS", FileAccess::kReadWrite) != 0;
  probe = HostFile();
  ::testing::internal::CaptureStderr();
  testing::ToolRun run = testing::RunInProcess(brisko::RunBrisko, {"U.BAS", "R.BAS"});
  std::string said = ::testing::internal::GetCapturedStderr();
  CloseHandle(held);
  SetFileAttributesW(L"R.BAS", FILE_ATTRIBUTE_NORMAL);
  EXPECT_NE(run.screen.find("File U.BAS was not found!"), std::string::npos) << run.screen;
  EXPECT_NE(said.find("U.BAS is in use by another program"), std::string::npos) << said;
  if (read_only_refused) {
    EXPECT_NE(run.screen.find("File R.BAS was not found!"), std::string::npos) << run.screen;
    EXPECT_NE(said.find("R.BAS is read-only"), std::string::npos) << said;
  }
}

// A file that another program holds sharing its reading and writing but not its deletion
// passes the spec's probe, but cannot be replaced: renum's files and brisko's in-place target
// are probed with delete access too, so that it is "not found" before any question, with why
// on standard error, and the run goes on. kolvar keeps the spec's probe.
TEST(HostFileWin32, AFileThatCannotBeReplacedIsNotFoundBeforeTheQuestion) {
  TempDir dir;
  WriteFile("H.BAS", "1 GOTO 1\r\n");
  WriteFile("N.BAS", "1 GOTO 1\r\n");
  WriteFile("L.BAS", "10 A\n");
  WriteFile("M.BAS", "10 B\n");
  HANDLE held[2];
  int index = 0;
  for (const wchar_t* name : {L"H.BAS", L"L.BAS"}) {
    held[index] = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held[index++], INVALID_HANDLE_VALUE);
  }
  ::testing::internal::CaptureStderr();
  testing::ToolRun renum = testing::RunInProcess(renum::RunRenum, {"H.BAS", "N.BAS"}, "y");
  testing::ToolRun brisko = testing::RunInProcess(brisko::RunBrisko, {"L.BAS", "M.BAS"}, "y");
  testing::ToolRun kolvar = testing::RunInProcess(kolvar::RunKolvar, {"H.BAS"});
  const std::string said = ::testing::internal::GetCapturedStderr();
  for (HANDLE handle : held) CloseHandle(handle);
  EXPECT_EQ(renum.exit_code, 1) << renum.screen;  // H.BAS is not found, as renum says with 1
  EXPECT_NE(renum.screen.find(" \nFile H.BAS not found!\nOverwrite file N.BAS (y/n/a)?\n"),
            std::string::npos)
      << renum.screen;
  EXPECT_EQ(ReadFile("H.BAS"), "1 GOTO 1\r\n");
  EXPECT_EQ(ReadFile("N.BAS"), "10 GOTO 10\r\n");
  EXPECT_NE(brisko.screen.find(" \nFile L.BAS was not found!\nOverwrite file M.BAS (y/n/a)?\n"),
            std::string::npos)
      << brisko.screen;
  EXPECT_EQ(ReadFile("L.BAS"), "10 A\n");
  EXPECT_EQ(ReadFile("M.BAS"), "10 B\r\n");
  EXPECT_EQ(said.find("H.BAS is in use by another program"),
            said.rfind("H.BAS is in use by another program"))
      << said;  // once: kolvar finds it
  EXPECT_NE(said.find("H.BAS is in use by another program"), std::string::npos) << said;
  EXPECT_NE(said.find("L.BAS is in use by another program"), std::string::npos) << said;
  EXPECT_EQ(kolvar.screen.find("not found"), std::string::npos) << kolvar.screen;
  EXPECT_EQ(testing::EntriesIn(dir.Path()), 5u);  // and prglist.txt: no temporary file
}

// Windows drops a name's trailing dots and blanks: "unix.txt." is unix.txt, converted to
// unix.BAS, and "lfonly.bas." is lfonly.bas, converted in place after the question.
TEST(HostFileWin32, TrailingDotsAreDroppedAsWindowsDoes) {
  TempDir dir;
  WriteFile("unix.txt", "10 A\n");
  WriteFile("lfonly.bas", "10 B\n");
  testing::ToolRun run =
      testing::RunInProcess(brisko::RunBrisko, {"unix.txt.", "lfonly.bas."}, "y");
  EXPECT_EQ(run.exit_code, 0) << run.screen;
  EXPECT_NE(run.screen.find("Generating unix.BAS."), std::string::npos) << run.screen;
  EXPECT_NE(run.screen.find("Overwriting lfonly.BAS."), std::string::npos) << run.screen;
  EXPECT_EQ(ReadFile("unix.BAS"), "10 A\r\n");
  EXPECT_EQ(ReadFile("lfonly.bas"), "10 B\r\n");
  EXPECT_EQ(testing::EntriesIn(dir.Path()), 3u);  // unix.txt, unix.BAS, lfonly.bas
}

TEST(HostFileWin32, ErrorCodesMapOntoRunTimeErrors) {
  struct Case {
    int host_error;
    int code;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, 2},
      {ERROR_PATH_NOT_FOUND, 3},
      {ERROR_TOO_MANY_OPEN_FILES, 4},
      {ERROR_ACCESS_DENIED, 5},
      {ERROR_SHARING_VIOLATION, 5},
      {ERROR_LOCK_VIOLATION, 5},
      {ERROR_DISK_FULL, 101},
      {ERROR_HANDLE_DISK_FULL, 101},
      {ERROR_WRITE_PROTECT, 150},
      {ERROR_NOT_READY, 152},
      {ERROR_CRC, 162},
  };
  for (const Case& c : cases) EXPECT_EQ(RunErrorCodeFor(c.host_error), c.code) << c.host_error;
  TempDir dir;
  HostFile file;
  EXPECT_EQ(RunErrorCodeFor(file.TryOpen("missing.bas", FileAccess::kReadOnly)), 2);
  EXPECT_EQ(RunErrorCodeFor(file.TryOpen("nodir\\missing.bas", FileAccess::kCreate)), 3);
  // A file another program holds without sharing it.
  WriteFile("held.bas", "x");
  HANDLE held = CreateFileW(L"held.bas", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(RunErrorCodeFor(file.TryOpen("held.bas", FileAccess::kReadWrite)), 5);
  CloseHandle(held);
}

}  // namespace
}  // namespace pc
