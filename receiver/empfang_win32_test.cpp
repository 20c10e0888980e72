// empfang where only Windows shows it: device names as targets, a drive's own current folder,
// and received bytes that cannot replace a file another program holds.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "receiver/empfang.hpp"
#include "tests/empfang_rig.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::empfang {
namespace {

using testing::EmpfangRig;
using testing::EntriesIn;
using testing::Exists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A device would print the program, show it or drop it: every form of a device name stops the
// run with error 5 before the pocket computer is waited for, and nothing is received.
TEST(EmpfangWin32, ADeviceNameAsATargetStopsBeforeTheFirstWait) {
  TempDir dir;
  for (const char* name : {"LPT1", "CON", "PRN", "con.bas", "PRN.BAS", "sub\\LPT2.TXT", "CONOUT$",
                           "CON:", "PRN:", "NUL.bas", "NUL:", "COM1:", "AUX.", "\\\\.\\NUL"}) {
    EmpfangRig rig;
    rig.com1.Transmit("10 A\r\x1A");
    std::string screen = rig.Run({"OK.BAS", name});
    EXPECT_EQ(rig.exit_code, 5) << name << "\n" << screen;
    EXPECT_EQ(screen.find("Waiting"), std::string::npos) << name << "\n" << screen;
    EXPECT_FALSE(Exists("OK.BAS")) << name;
    EXPECT_EQ(rig.com1.Untransmitted(), 6u) << name;
  }
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);  // varnel.ini only
}

// The name of the folder on wine's drive Z:, which is the host's root folder; empty where the
// programs do not run under wine.
std::wstring OnDriveZ(const std::filesystem::path& folder) {
  using UnixName = char*(__cdecl*)(const wchar_t*);
  auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (!unix_name) return {};
  char* path = unix_name(folder.wstring().c_str());
  if (!path) return {};
  std::wstring name = L"Z:" + std::filesystem::path(path).wstring();
  HeapFree(GetProcessHeap(), 0, path);
  for (wchar_t& c : name)
    if (c == L'/') c = L'\\';
  return name;
}

// "Z:OUT.BAS" lies in drive Z:'s current folder: the temporary file is made there, not in the
// current folder of another drive (a rename across drives fails on Windows). Under wine, whose
// drive Z: shows the same files as C:, the test folder is also Z:'s current folder.
TEST(EmpfangWin32, ADriveRelativeNameIsReceivedOnItsOwnDrive) {
  TempDir dir;
  std::wstring on_z = OnDriveZ(dir.Path());
  if (on_z.empty()) GTEST_SKIP() << "needs wine's drive Z:";
  std::filesystem::create_directory("here");
  // A drive's current folder is kept in the variable "=Z:", as cmd keeps it.
  ASSERT_TRUE(SetEnvironmentVariableW(L"=Z:", on_z.c_str()));
  std::filesystem::current_path("here");
  EmpfangRig rig;
  rig.com1.Transmit("10 A\r20 B\r\x1A");
  size_t beside_target = 0, beside_here = 0;
  rig.console.on_keyboard_look = [&] {
    if (rig.com1.Untransmitted() != 4) return;
    beside_target = EntriesIn(dir.Path());
    beside_here = EntriesIn(".");
  };
  std::string screen = rig.Run({"Z:OUT.BAS"});
  std::filesystem::current_path(dir.Path());
  SetEnvironmentVariableW(L"=Z:", nullptr);
  EXPECT_EQ(rig.exit_code, 0) << screen;
  EXPECT_EQ(ReadFile("OUT.BAS"), "10 A\r20 B\r");
  EXPECT_EQ(beside_target, 2u);  // "here" and the temporary file
  EXPECT_EQ(beside_here, 1u);    // varnel.ini
  EXPECT_EQ(EntriesIn(dir.Path()), 2u);
}

// A file that another program holds open without delete sharing cannot be replaced: the
// received program is kept beside it, and the file stays as it was.
TEST(EmpfangWin32, AFileHeldOpenKeepsTheReceivedBytesBeside) {
  TempDir dir;
  WriteFile("P.BAS", "old");
  HANDLE held = CreateFileW(L"P.BAS", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EmpfangRig rig;
  rig.com1.Transmit("10 NEW\r\x1A");
  ::testing::internal::CaptureStderr();
  std::string screen = rig.Run({"P.BAS"}, "y");
  std::string said = ::testing::internal::GetCapturedStderr();
  CloseHandle(held);
  EXPECT_EQ(rig.exit_code, 5) << screen;
  EXPECT_EQ(ReadFile("P.BAS"), "old");
  EXPECT_EQ(ReadFile("P.BAS.received"), "10 NEW\r");
  EXPECT_NE(said.find("the 7 bytes received are in P.BAS.received"), std::string::npos) << said;
  EXPECT_EQ(said.find("\\\\?\\"), std::string::npos) << said;
  EXPECT_EQ(EntriesIn(dir.Path()), 3u);
}

}  // namespace
}  // namespace pc::empfang
