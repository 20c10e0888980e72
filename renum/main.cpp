/*
 * Starts renum: main hands the command line, the help text and RunRenum to ToolMain and returns
 * its result as the exit status.
 */
#include "common/tool_main.hpp"
#include "renum/renum.hpp"

namespace {

constexpr std::string_view kUsage =
    R"(Usage: renum [--start N] [--step N] [--lines FIRST-LAST] [--dry-run] [--force]
             [--] FILE...
Renumbers BASIC programs for the Sharp PC-1360 in place, every jump target with them:
the numbered lines get new numbers in file order (from 10 by 10), and every target the
PC-1360 would find (after GOTO, GOSUB, THEN, RESTORE, RUN, ARUN, AUTOGOTO, LIST, in the
lists after ON, LLIST and DELETE) that names a line gets that line's new number. Only those
digits change. A program with computed targets, ELSE, numbers out of order or given twice,
or a renumbering that would not fit is refused, with the reasons on standard error. Without
a FILE it asks for one name (an empty answer ends it).

Options:
  --start N           the first new number (10; with --lines, FIRST)
  --step N            the step between new numbers (10)
  --lines FIRST-LAST  renumber only the lines numbered FIRST to LAST
  --dry-run           say what would be done, ask nothing, write nothing
  --force             renumber a program with computed targets too (each noted)
  --                  every word after it is a FILE, also one that starts with "--"

Files:
  varnel.ini  read for its model= (the PC-1360 by default: its keywords name the targets)
              and its charset (a line's width), never created

Exit status:
  0    every file renumbered, or nothing to renumber
  1    a file was refused (nothing written to it) or not found
  2    a bad option or value
  NNN  run-time error NNN ("Runtime error NNN at SSSS:OOOO.")
@STOPS@
@ALSO@
)";

}  // namespace

int main(int argc, char** argv) {
  // A refused or missing file does not stop the run: RunRenum returns 1 for it after the last
  // name.
  return pc::ToolMain(argc, argv, {"renum", kUsage}, pc::renum::RunRenum);
}
