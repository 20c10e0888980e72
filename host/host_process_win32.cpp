#include <windows.h>
// after windows.h, which they build on
#include <shellapi.h>
#include <timeapi.h>

#include "base/stop_signals.hpp"
#include "host/host_file.hpp"
#include "host/host_process.hpp"
#include "host/win32_support.hpp"
#include "host/windows_command_line.hpp"

#include <algorithm>
#include <cstdlib>

namespace pc {
namespace {

UINT input_code_page = 0, output_code_page = 0;

// The console is the user's again after the run: cmd keeps the code pages a program left.
void RestoreCodePages() {
  if (input_code_page) SetConsoleCP(input_code_page);
  if (output_code_page) SetConsoleOutputCP(output_code_page);
}

// The files a pattern's last part matches in the pattern's folder, each with that folder
// before it, sorted without regard to case: no folders, no hidden or system files. Empty for
// none (or a folder that cannot be read).
std::vector<std::string> MatchingFiles(const std::string& pattern) {
  std::vector<std::string> names;
  size_t part = LastNamePartStart(pattern);
  std::string folder = pattern.substr(0, part), last_part = pattern.substr(part);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(win32::Wide(pattern).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  constexpr DWORD kLeftOut =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  do {
    std::string name = win32::Utf8(found.cFileName);
    // The host also matches a file's short 8.3 name: only the name itself counts here.
    if (!(found.dwFileAttributes & kLeftOut) && MatchesWildcards(last_part, name))
      names.push_back(folder + name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    std::wstring wide_a = win32::Wide(a), wide_b = win32::Wide(b);
    int order = CompareStringOrdinal(wide_a.c_str(), static_cast<int>(wide_a.size()),
                                     wide_b.c_str(), static_cast<int>(wide_b.size()), TRUE);
    return order == CSTR_LESS_THAN || (order == CSTR_EQUAL && a < b);
  });
  return names;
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

std::vector<std::string> HostArguments(int argc, char** argv, std::vector<bool>* from_wildcard) {
  // The C runtime's splitting of the command line (double quotes honoured), in UTF-8.
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  from_wildcard->clear();
  if (!wide) {
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
    from_wildcard->assign(arguments.size(), false);
    return arguments;
  }
  // cmd expands no wildcards: an unquoted word with * or ? becomes the files it matches, as a
  // Unix shell would make it; one that matches nothing stays as it is. Where the quotes cannot
  // be told word by word, nothing is expanded.
  std::vector<bool> quoted = QuotedWords(win32::Utf8(GetCommandLineW()));
  if (quoted.size() != static_cast<size_t>(count)) quoted.assign(static_cast<size_t>(count), true);
  for (int i = 0; i < count; ++i) {
    std::string word = win32::Utf8(wide[i]);
    std::vector<std::string> files;
    if (i > 0 && !quoted[static_cast<size_t>(i)] && word.find_first_of("*?") != std::string::npos)
      files = MatchingFiles(word);
    if (files.empty()) {
      arguments.push_back(std::move(word));
      from_wildcard->push_back(false);
    } else {
      for (std::string& file : files) {
        arguments.push_back(std::move(file));
        from_wildcard->push_back(true);
      }
    }
  }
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
