#pragma once
// What the Win32 files share: names between UTF-8 and UTF-16, and the stop event that every
// wait includes.
#include <windows.h>

#include <string>
#include <string_view>

namespace pc::win32 {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// Set while a stop (Ctrl-C, Ctrl-Break, the console closed) is pending.
HANDLE StopEvent();

// Waits for any of the handles or the stop event, at most timeout (negative: for ever).
// Returns the index of the handle that is signalled, or -1.
int WaitFor(const HANDLE* handles, DWORD count, long long timeout_microseconds);

}  // namespace pc::win32
