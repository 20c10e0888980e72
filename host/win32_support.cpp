/*
 * Converts text between UTF-8 and UTF-16 by measuring first and then filling, and runs waits that
 * the stop event also ends.
 */
#include "host/win32_support.hpp"

namespace pc::win32 {

std::wstring Wide(std::string_view utf8) {
  // The conversion call fails on a length of zero, so empty text returns early.
  if (utf8.empty()) return {};
  int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

int WaitFor(const HANDLE* handles, DWORD count, long long timeout_microseconds) {
  HANDLE all[MAXIMUM_WAIT_OBJECTS];
  DWORD n = 0;
  for (; n < count && n + 1 < MAXIMUM_WAIT_OBJECTS; ++n) all[n] = handles[n];
  // Placed last, so a handle signalled at the same time has the lower index and is reported first.
  all[n] = StopEvent();
  // Rounded up: 1 microsecond waits 1 ms, not 0, which would make a caller's loop spin.
  DWORD milliseconds =
      timeout_microseconds < 0 ? INFINITE : static_cast<DWORD>((timeout_microseconds + 999) / 1000);
  DWORD result = WaitForMultipleObjects(n + 1, all, FALSE, milliseconds);
  if (result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + n)
    return static_cast<int>(result - WAIT_OBJECT_0);
  // Stop, timeout and failure all give -1; PendingStopSignal tells a stop apart.
  return -1;
}

}  // namespace pc::win32
