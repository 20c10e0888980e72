#pragma once
// Output files beside their input: the derived name, the y/n/a question before an existing
// file is replaced, and the announcement of what happens.
#include <string>
#include <string_view>

#include "common/console.hpp"

namespace pc {

// The name up to and including the last "." of its last part (a folder's name never counts,
// so the output stays beside the input), then the extension. A last part without any "."
// gets "." and the extension appended. The name is taken as the host opens it (NameAsOpened):
// on Windows "unix.txt." gives unix.BAS, and "lfonly.bas." the input itself.
std::string MakeOutputName(const std::string& input_name, std::string_view extension);

struct OverwriteUse {
  std::string_view question_opening;  // "Overwrite file " or "Overwrite "
  bool overwriting_ends_line;         // whether "Overwriting NAME." ends its line
};

enum class OverwriteDecision { kGoOn, kSkip };

// The answer the question took last in this run: ' ' before the first question, then
// 'y', 'n' or 'a'. An 'a' holds for the rest of the run.
struct OverwriteAnswer {
  char key = ' ';
};

// The question alone, for an output that exists as the caller found: asked unless 'a' was
// answered before; n writes "File NAME skipped." and gives kSkip.
OverwriteDecision AskOverwrite(Console& console, const std::string& output_name,
                               const OverwriteUse& use, OverwriteAnswer& answer, bool exists);

// The question, then the announcement ("Overwriting NAME." or "Generating NAME."). may_exist
// false: the caller has just found nothing of that name, so it is not looked for again.
OverwriteDecision ConfirmOverwrite(Console& console, const std::string& output_name,
                                   const OverwriteUse& use, OverwriteAnswer& answer,
                                   bool may_exist = true);

}  // namespace pc
