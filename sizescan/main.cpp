/*
 * Hands the command line, the program's name with its help text, and RunKolvar to ToolMain, whose
 * result becomes the exit status.
 */
#include "common/tool_main.hpp"
#include "sizescan/kolvar.hpp"

namespace {

// A raw string: line breaks and indents count as typed, and the text starts right after the
// parenthesis so that no empty line precedes it.
constexpr std::string_view kUsage = R"(Usage: kolvar [FILE ...]
Shows how many bytes each BASIC program FILE takes on the Sharp PC-1360 and how many
keywords it holds, and appends one line per file to the size log. Without a FILE it asks
for one name (an empty answer ends it). Lines end at CR; convert LF-only files with brisko.
On standard error, after each file's result: notes on what the PC-1360 will make of it
(NAME:LINE: line numbers, lengths, keywords, quotes, characters, jumps; at most 20, the most
serious first) and the RAM card it needs by what it stores.

Files:
  prglist.txt  the size log in the current directory (CR LF lines, appended)
  varnel.ini   read for its charset and its model= (the PC-1360 by default), which the
               stored size, the notes and the card line follow (never created)
Exit status:
  0    done, also when a file was not found
  NNN  run-time error NNN ("Runtime error NNN at SSSS:OOOO.")
@STOPS@
@ALSO@
)";

}  // namespace

int main(int argc, char** argv) {
  // RunKolvar is passed, not called; in-process tests run it without main, so logic added here
  // would escape them.
  return pc::ToolMain(argc, argv, {"kolvar", kUsage}, pc::kolvar::RunKolvar);
}
