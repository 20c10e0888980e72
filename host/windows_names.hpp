#pragma once
// Names as Windows reads them: the ones it opens as a device, never as a file of that name, and
// the prefix its calls put before a full path. Pure text, the same on every host (only the
// Windows calls use it), so that it is tested everywhere.
#include <string>
#include <string_view>

namespace pc {

// Whether Windows would take this name for a device: a reserved name (CON, PRN, AUX, NUL,
// COM1-COM9, LPT1-LPT9, COM and LPT with a superscript 1, 2 or 3, CONIN$, CONOUT$) as the
// name's last part, in any case, whatever folder stands before it, with a trailing ":", an
// extension, trailing dots or blanks; and every name in the device namespaces ("\\.\",
// "\\?\GLOBALROOT"). Newer Windows versions open "CON.txt" as a file: it is refused all the
// same, which costs nothing and keeps the programs the same on every version.
bool IsWindowsDeviceName(std::string_view name);

// The path as a Windows user writes it: "\\?\C:\t\P.BAS" as "C:\t\P.BAS" and "\\?\UNC\server\share"
// as "\\server\share", the forms that GetFinalPathNameByHandle gives; any other path as it is.
std::string WithoutLongPathPrefix(std::string_view path);

// The name as Windows opens it: the trailing dots and blanks of its last part dropped
// ("unix.txt." is unix.txt), unless nothing would be left of that part ("..").
std::string WithoutTrailingDotsAndBlanks(std::string_view name);

}  // namespace pc
