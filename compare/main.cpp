/*
 * Hands bascmp's name, help text and main flow to ToolMain, whose result is the process's exit
 * code.
 */
#include "common/tool_main.hpp"
#include "compare/bascmp.hpp"

namespace {

// HelpText looks for @STOPS@ and @ALSO@ letter by letter, so the marks must keep this spelling.
// The text starts right after the opening parenthesis, which keeps a blank line off its top.
constexpr std::string_view kUsage = R"(Usage: bascmp [--quiet] [--] FIRST.BAS SECOND.BAS
Compares two BASIC programs as the Sharp PC-1360 stores them: the same program when the
machine would hold the same lines with the same stored bytes, however each file writes
them (line ends, blanks, case, abbreviations, lines out of order, a number given again, a
number alone that deletes its line, a byte order mark; nothing from a Ctrl-Z on). Says each
line number that differs, with the line as each file writes it (at most 20, then how many
more), then whether the two hold the same program. The lines the machine refuses are named
on standard error. Neither file is written.

Options:
  --quiet  say nothing, only set the exit status
  --       every word after it is a FILE, also one that starts with "--"

Files:
  varnel.ini  read for its model= (the PC-1360 by default) and its charset, as kolvar reads
              them; never created

Exit status:
  0    the same program
  1    different programs
  2    a bad option, or a file not found or unreadable
@STOPS@
@ALSO@
)";

}  // namespace

int main(int argc, char** argv) {
  // ProgramInfo holds views, not copies; both lead to literals that last as long as the process.
  return pc::ToolMain(argc, argv, {"bascmp", kUsage}, pc::bascmp::RunBascmp);
}
