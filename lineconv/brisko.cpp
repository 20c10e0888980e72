#include "lineconv/brisko.hpp"

#include "common/file_args.hpp"
#include "common/messages.hpp"
#include "common/output_file.hpp"
#include "common/output_name.hpp"
#include "common/record_file.hpp"
#include "common/shown_text.hpp"
#include "lineconv/line_endings.hpp"

namespace pc::brisko {
namespace {

constexpr FileToolTexts kTexts{
    .banner = "brisko.exe ",
    .prompt = "Enter a file (maybe with path): ",
    .banner_line_before_prompt = false,
    .empty_name_ends_run = false,
    .not_found_tail = " was not found!",
};

constexpr OverwriteUse kBasUse{"Overwrite file ", false};
constexpr OverwriteUse kTxtUse{"Overwrite file ", true};

void ConvertFile(Console& console, OverwriteAnswer& answer, RecordFile& input,
                 const std::string& name, HostFile& opened) {
  input.Open(std::move(opened));
  LineEndingKind kind = DetectLineEndingKind(input, console);
  if (kind == LineEndingKind::kUndecided) {
    console.WriteLine(Text() << "There was nothing to convert in " << ShownText(name) << "!");
    input.Close();
    return;
  }
  bool to_txt = kind == LineEndingKind::kCrLf;
  std::string output_name = MakeOutputName(name, to_txt ? "TXT" : "BAS");
  OutputFile output(output_name, input);
  // A file converted in place must be one that can be replaced: one another program holds
  // (on Windows, without sharing its deletion) is said before the question, as not found.
  if (output.ReplacesInput() && !ReplaceableOrSaid(console, kTexts, name)) {
    input.Close();
    return;
  }
  if (ConfirmOverwrite(console, output_name, to_txt ? kTxtUse : kBasUse, answer,
                       output.MayExist()) == OverwriteDecision::kSkip) {
    input.Close();
    return;
  }
  output.Create();
  console.FlushBeforeWorkOn(input.FileLength());
  // Start the input over: the bytes read while detecting are converted like all others. The
  // file that was opened is read again, whatever the name leads to by now.
  input.Rewind();
  bool complete = ConvertLineEndings(input, output.Records(), kind, console);
  input.Close();
  output.Close(complete);
  console.WriteLine("done.");
  // Said once the line has ended, not inside it.
  if (std::string note = output.TakeNote(); !note.empty()) SayOnStandardError(note);
}

}  // namespace

int RunBrisko(Tool& tool) {
  Console& console = tool.console;
  console.ClearScreen();
  OverwriteAnswer answer;
  RecordFile input;  // one read buffer for every file of the run
  RunFileList(tool, kTexts, nullptr, [&](const std::string& name, HostFile& file) {
    ConvertFile(console, answer, input, name, file);
  });
  return 0;
}

}  // namespace pc::brisko
