/*
 * Hands the program's name, its help text with two marks for HelpText to fill, and RunOmblet to
 * ToolMain, whose result becomes the exit code.
 */
#include "common/tool_main.hpp"
#include "crstrip/omblet.hpp"

namespace {

constexpr std::string_view kUsage = R"(Usage: omblet FILE [FILE ...]
Writes NAME.txt beside each FILE without the carriage returns that end its lines: CR LF
lines become LF lines, CR-only lines run together. Asks "(y/n/a)?" before an existing copy
is replaced (y yes, n no, a all).

Exit status:
  0    done, also when a file was not found
  NNN  run-time error NNN ("Runtime error NNN at SSSS:OOOO.")
@STOPS@
@ALSO@
)";

}  // namespace

int main(int argc, char** argv) {
  return pc::ToolMain(argc, argv, {"omblet", kUsage}, pc::omblet::RunOmblet);
}
