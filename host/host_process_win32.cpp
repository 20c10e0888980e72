#include <windows.h>
// after windows.h, which they build on
#include <shellapi.h>
#include <timeapi.h>

#include "base/stop_signals.hpp"
#include "host/host_process.hpp"
#include "host/win32_support.hpp"

#include <cstdlib>

namespace pc {
namespace {

UINT input_code_page = 0, output_code_page = 0;

// The console is the user's again after the run: cmd keeps the code pages a program left.
void RestoreCodePages() {
  if (input_code_page) SetConsoleCP(input_code_page);
  if (output_code_page) SetConsoleOutputCP(output_code_page);
}

}  // namespace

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
  // Names and texts are UTF-8 on the screen as in the files; every way out of main (also a
  // run-time error, Ctrl-C and a closed window, which unwind to it) puts the pages back.
  input_code_page = GetConsoleCP();
  output_code_page = GetConsoleOutputCP();
  std::atexit(RestoreCodePages);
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

std::string HostHelpPart(HelpPart part, std::string_view program) {
  switch (part) {
    case HelpPart::kPorts:
      return "  COM1, COM2  the ports to use (default \\\\.\\COM1, \\\\.\\COM2); another port is\n"
             "              named before the program: set COM1=COM5";
    case HelpPart::kStops:
      return "  255  Ctrl-C or Ctrl-Break;  129  the console window closed, logoff or shutdown";
    case HelpPart::kAlso: {
      std::string name(program);
      return "Also: " + name + " --help (or " + name + " /?), " + name +
             " --version; README.txt beside the programs";
    }
  }
  return {};
}

bool IsHostHelpRequest(std::string_view word) {
  return word == "/?";
}

}  // namespace pc
