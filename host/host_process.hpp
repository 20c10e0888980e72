#pragma once
// What every program does on a host before anything else.

#include <string>
#include <string_view>
#include <vector>

namespace pc {

// Opens the null device onto standard input, output or error where one is closed, so that no
// file the program opens later can take its place (a log written to the screen's number, an
// input file polled as the keyboard); then installs the stop signals.
void PrepareHostProcess();

// The program's name and arguments in UTF-8, as the host split the command line; into
// *from_wildcard, for each of them, whether the program made it from a wildcard (Windows,
// where no shell expands them): such a word is a file's name, never an option.
std::vector<std::string> HostArguments(int argc, char** argv, std::vector<bool>* from_wildcard);

// The host's own lines of a program's --help text: how the ports are named, how a run is
// stopped and its exit codes then, and where more is told.
enum class HelpPart { kPorts, kStops, kAlso };
std::string HostHelpPart(HelpPart part, std::string_view program);

// Whether the only argument asks for help in the host's habit beside --help ("/?" on
// Windows; on POSIX hosts that is a file name).
bool IsHostHelpRequest(std::string_view word);

}  // namespace pc
