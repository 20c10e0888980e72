/*
 * Tables of names check three text functions: one that tells device names from file names, and two
 * that rewrite a path or name. The device check has two tests, one for names it must catch and one
 * for near misses it must let through, so a change that widens or narrows the rule fails in one of
 * them. Nothing is opened on disk.
 */
#include "host/windows_names.hpp"

#include <gtest/gtest.h>

namespace pc {
namespace {

// The order of the cuts matters in "AUX .txt": it is cut at the first dot to "AUX ", and only then
// is the blank dropped, which leaves AUX.
TEST(IsWindowsDeviceName, KnowsEveryFormOfAReservedName) {
  for (const char* name :
       {"CON", "con", "PRN", "AUX", "NUL", "COM1", "com9", "LPT1", "lpt9", "CONIN$", "conout$",
        "COM\xc2\xb9", "LPT\xc2\xb2", "com\xc2\xb3",
        // with a colon, an extension, trailing dots and blanks
        "CON:", "PRN:", "NUL:", "COM1:", "AUX:", "COM1:.bas", "CONOUT$:", "con.bas", "PRN.BAS",
        "NUL.bas", "LPT1.", "CON...", "PRN ", "AUX .txt", "CON.tar.gz",
        // after a folder or a drive
        "sub\\LPT2.TXT", "sub/con", "C:\\x\\y\\nul.txt", "C:CON", "z:com1.bas", "..\\AUX",
        // the device namespaces
        "\\\\.\\COM1", "//./PhysicalDrive0", "\\\\.\\C:", "\\\\?\\GLOBALROOT\\Device\\Null",
        "\\\\?\\globalroot\\x"})
    EXPECT_TRUE(IsWindowsDeviceName(name)) << name;
}

// COM10 fails because its number part has two bytes that are no superscript, and COM\xc2\xb4
// because only its first byte is that of a superscript. In CON\file.bas the folder is not looked
// at, and C: leaves an empty last part.
TEST(IsWindowsDeviceName, LeavesFilesAlone) {
  for (const char* name : {"",
                           "CONS",
                           "CONTENT.BAS",
                           "COM",
                           "COM10",
                           "COM0",
                           "LPT",
                           "COMA",
                           "XCON",
                           "PRN1",
                           "NULL.bas",
                           "sub\\conx.txt",
                           "CON\\file.bas",
                           "con.d/prog.bas",
                           "my con.bas",
                           "\\\\?\\C:\\t\\CONSOLE.BAS",
                           "\\\\server\\share\\PROG.BAS",
                           "C:",
                           "CONIN",
                           "COM\xc2\xb4",
                           "\xc3\xa4rger.bas"})
    EXPECT_FALSE(IsWindowsDeviceName(name)) << name;
}

TEST(WithoutLongPathPrefix, DropsOnlyThePrefixOfAFullPath) {
  struct Case {
    const char* path;
    const char* shown;
  } cases[] = {
      {"\\\\?\\C:\\t\\rp\\S.BAS.received", "C:\\t\\rp\\S.BAS.received"},
      {"\\\\?\\UNC\\server\\share\\P.BAS", "\\\\server\\share\\P.BAS"},
      {"\\\\?\\unc\\server\\x", "\\\\server\\x"},
      {"\\\\?\\GLOBALROOT\\Device\\x", "\\\\?\\GLOBALROOT\\Device\\x"},
      {"C:\\t\\P.BAS", "C:\\t\\P.BAS"},
      {"sub\\P.BAS", "sub\\P.BAS"},
      {"\\\\?\\", "\\\\?\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutLongPathPrefix(c.path), c.shown) << c.path;
}

// In "sub\.." the last part starts at offset 4, but the last character that is neither dot nor
// blank is the slash at 3. Nothing would be left of the part, so the name stays whole.
TEST(WithoutTrailingDotsAndBlanks, DropsThemFromTheLastPartOnly) {
  struct Case {
    const char* name;
    const char* opened;
  } cases[] = {
      {"unix.txt.", "unix.txt"}, {"lfonly.bas.", "lfonly.bas"},
      {"P.BAS . .", "P.BAS"},    {"sub.\\P.BAS", "sub.\\P.BAS"},
      {"sub\\P.", "sub\\P"},     {"..", ".."},
      {"sub\\..", "sub\\.."},    {"C:..", "C:.."},
      {"PROG", "PROG"},          {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutTrailingDotsAndBlanks(c.name), c.opened) << c.name;
}

}  // namespace
}  // namespace pc
