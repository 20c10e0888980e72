#include <windows.h>
// after windows.h, which they build on
#include <shellapi.h>
#include <timeapi.h>

#include "common/host_process.hpp"
#include "common/stop_signals.hpp"
#include "common/win32_support.hpp"

namespace pc {

void PrepareHostProcess() {
  // A closed standard handle reads and writes nothing, as the null device does.
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    HANDLE null_device =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (null_device != INVALID_HANDLE_VALUE) SetStdHandle(which, null_device);
  }
  // Names and texts are UTF-8 on the screen as in the files.
  SetConsoleOutputCP(CP_UTF8);
  // Waits that rest until a character's end must wake close to it, not a 15.6 ms tick later.
  timeBeginPeriod(1);
  InstallStopSignals();
}

std::vector<std::string> HostArguments(int argc, char** argv) {
  // The C runtime's splitting of the command line (double quotes honoured), in UTF-8.
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (!wide) {
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
  }
  for (int i = 0; i < count; ++i) arguments.push_back(win32::Utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace pc
