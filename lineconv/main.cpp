/*
 * Starts the line ending converter: main passes the command line, the tool's name with its usage
 * text, and RunBrisko to the shared ToolMain, whose result becomes the exit status of the process.
 */
#include "common/tool_main.hpp"
#include "lineconv/brisko.hpp"

namespace {

constexpr std::string_view kUsage = R"(Usage: brisko [FILE ...]
Converts the line endings of each FILE into a copy beside it, judged by the first ending:
CR LF lines give NAME.TXT with CR alone, CR-alone or LF-alone lines give NAME.BAS with
CR LF. Asks "(y/n/a)?" before an existing copy is replaced (y yes, n no, a all). Without a
FILE it asks for one name. A key pressed during a conversion stops it.

Exit status:
  0    done, also when a file was not found or had nothing to convert
  NNN  run-time error NNN ("Runtime error NNN at SSSS:OOOO.")
@STOPS@
@ALSO@
)";

}  // namespace

int main(int argc, char** argv) {
  return pc::ToolMain(argc, argv, {"brisko", kUsage}, pc::brisko::RunBrisko);
}
