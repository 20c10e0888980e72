/*
 * Runs the copy over the named files one after another. RunOmblet writes the opening lines and
 * gives ForEachFile a callback into CopyFile, which asks about an existing target, creates the
 * output, strips the input into it and closes both. One OverwriteAnswer and one RecordFile serve
 * the whole run, so CopyFile closes the input on the skip path as well.
 */
#include "crstrip/omblet.hpp"

#include "common/file_args.hpp"
#include "common/messages.hpp"
#include "common/output_file.hpp"
#include "common/output_name.hpp"
#include "common/record_file.hpp"
#include "crstrip/strip.hpp"

namespace pc::omblet {
namespace {

constexpr FileToolTexts kTexts{
    .banner = "omblet.exe ",
    .prompt = "",
    .banner_line_before_prompt = false,
    .empty_name_ends_run = false,
    .not_found_tail = " not found!",
};

constexpr OverwriteUse kTxtUse{"Overwrite ", true};

void CopyFile(Console& console, OverwriteAnswer& answer, RecordFile& input, const std::string& name,
              HostFile& opened) {
  input.Open(std::move(opened));
  std::string output_name = MakeOutputName(name, "txt");
  // Is given the input too, because the name made can be the input's own, as with prog.txt.
  OutputFile output(output_name, input);
  if (ConfirmOverwrite(console, output_name, kTxtUse, answer, output.MayExist()) ==
      OverwriteDecision::kSkip) {
    input.Close();
    return;
  }
  // Comes after the question, so a skipped file never gets this far.
  output.Create();
  console.FlushBeforeWorkOn(input.FileLength());
  StripCarriageReturns(input, output.Records(), console);
  input.Close();
  output.Close(/*complete=*/true);
  // Follows the output's Close, so an error thrown there leaves "done." unsaid.
  console.WriteLine("done.");
  // Said once the line has ended, not inside it.
  if (std::string note = output.TakeNote(); !note.empty()) SayOnStandardError(note);
}

}  // namespace

int RunOmblet(Tool& tool) {
  Console& console = tool.console;
  console.ClearScreen();
  OverwriteAnswer answer;
  // The run goes on after this line: the banner still follows and the exit code is still 0.
  if (tool.arguments.empty())
    console.WriteLine("Nothing to do! Syntax: OMBLET file [file2 [file3 (etc)]]");
  WriteBanner(tool, kTexts.banner);
  console.WriteLine();
  RecordFile input;  // one read buffer for every file of the run
  ForEachFile(tool, kTexts, tool.arguments, [&](const std::string& name, HostFile& file) {
    CopyFile(console, answer, input, name, file);
  });
  return 0;
}

}  // namespace pc::omblet
