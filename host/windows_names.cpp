#include "host/windows_names.hpp"

#include <cctype>

namespace pc {
namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool StartsWithLetters(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && SameLetters(text.substr(0, start.size()), start);
}

// A port's or a printer's number: 1-9, or a superscript 1, 2 or 3 (in UTF-8).
bool IsDeviceNumber(std::string_view number) {
  if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
  return number == "\xc2\xb9" || number == "\xc2\xb2" || number == "\xc2\xb3";
}

// Where a name's last part starts: after its last slash, or after the drive of "C:NAME".
size_t LastPartStart(std::string_view name) {
  size_t slash = name.find_last_of("\\/");
  if (slash != std::string_view::npos) return slash + 1;
  bool drive =
      name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
  return drive ? 2 : 0;
}

}  // namespace

bool IsWindowsDeviceName(std::string_view name) {
  // The device namespace, in either slash.
  auto is_slash = [](char c) { return c == '\\' || c == '/'; };
  if (name.size() >= 4 && is_slash(name[0]) && is_slash(name[1]) && is_slash(name[3])) {
    if (name[2] == '.') return true;
    if (name[2] == '?' && StartsWithLetters(name.substr(4), "GLOBALROOT")) return true;
  }
  // After any folder or drive ("C:CON" is the console as well).
  std::string_view base = name.substr(LastPartStart(name));
  // The device's name ends at the first dot or colon; blanks before that are dropped.
  base = base.substr(0, base.find_first_of(".:"));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (SameLetters(base, device)) return true;
  return (StartsWithLetters(base, "COM") || StartsWithLetters(base, "LPT")) &&
         IsDeviceNumber(base.substr(3));
}

std::string WithoutLongPathPrefix(std::string_view path) {
  constexpr std::string_view kUnc = "\\\\?\\UNC\\", kLocal = "\\\\?\\";
  if (StartsWithLetters(path, kUnc)) return "\\\\" + std::string(path.substr(kUnc.size()));
  // "\\?\" and a drive letter with its colon.
  if (path.starts_with(kLocal) && path.size() > kLocal.size() + 1 && path[kLocal.size() + 1] == ':')
    return std::string(path.substr(kLocal.size()));
  return std::string(path);
}

std::string WithoutTrailingDotsAndBlanks(std::string_view name) {
  const size_t part = LastPartStart(name);
  size_t end = name.find_last_not_of(". ");
  if (end == std::string_view::npos || end < part) return std::string(name);
  return std::string(name.substr(0, end + 1));
}

}  // namespace pc
