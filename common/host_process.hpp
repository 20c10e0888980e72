#pragma once
// What every program does on a host before anything else.

#include <string>
#include <vector>

namespace pc {

// Opens the null device onto standard input, output or error where one is closed, so that no
// file the program opens later can take its place (a log written to the screen's number, an
// input file polled as the keyboard); then installs the stop signals.
void PrepareHostProcess();

// The program's name and arguments in UTF-8, as the host split the command line.
std::vector<std::string> HostArguments(int argc, char** argv);

}  // namespace pc
