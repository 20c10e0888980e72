#include "renum/renum.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/run_error.hpp"
#include "basic/pc1360.hpp"
#include "cable/settings_file.hpp"
#include "common/capped_list.hpp"
#include "common/file_args.hpp"
#include "common/messages.hpp"
#include "common/output_name.hpp"
#include "common/replacing_file.hpp"
#include "common/shown_text.hpp"
#include "host/host_errors.hpp"
#include "host/host_file.hpp"
#include "renum/renumber.hpp"

namespace pc::renum {
namespace {

constexpr FileToolTexts kTexts{
    .banner = "renum ",
    .prompt = "Enter file: ",
    .banner_line_before_prompt = false,
    .empty_name_ends_run = true,
    .not_found_tail = " not found!",
};
constexpr OverwriteUse kOverwriteUse{"Overwrite file ", true};
constexpr std::string_view kUsage =
    "usage: renum [--start N] [--step N] [--lines FIRST-LAST] [--dry-run] [--force] [--] "
    "FILE...";

struct Run {
  RenumberOptions options;
  bool dry_run = false;
  std::vector<std::string> files;
};

// A whole decimal number from 1 to the machine's highest line number; none for anything else.
std::optional<uint32_t> NumberOf(std::string_view text, uint32_t highest) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  uint32_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<uint32_t>(c - '0');
  }
  if (number < 1 || number > highest) return std::nullopt;
  return number;
}

// The options and the file names; none for a usage error. "--" ends the options, and a name
// the program made from a wildcard is a file's name whatever it starts with.
std::optional<Run> RunOf(const Tool& tool, uint32_t highest) {
  const std::vector<std::string>& arguments = tool.arguments;
  Run run;
  run.options.last = highest;
  std::optional<uint32_t> start;
  bool lines_given = false;
  bool options_ended = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    const bool may_be_option = !options_ended && tool.MayBeOption(i);
    if (may_be_option && argument == "--") {
      options_ended = true;
      continue;
    }
    if (!may_be_option || !argument.starts_with("--")) {
      run.files.push_back(argument);
      continue;
    }
    std::string value;
    if (size_t equals = argument.find('='); equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
    } else if (argument == "--start" || argument == "--step" || argument == "--lines") {
      if (++i == arguments.size()) return std::nullopt;
      value = arguments[i];
    }
    if (argument == "--start" || argument == "--step") {
      std::optional<uint32_t> number = NumberOf(value, highest);
      if (!number) return std::nullopt;
      if (argument == "--start") {
        start = *number;
      } else {
        run.options.step = *number;
      }
    } else if (argument == "--lines") {
      const size_t dash = value.find('-');
      std::optional<uint32_t> first = NumberOf(value.substr(0, dash), highest);
      std::optional<uint32_t> last =
          dash == std::string::npos ? std::nullopt : NumberOf(value.substr(dash + 1), highest);
      if (!first || !last || *first > *last) return std::nullopt;
      run.options.first = *first;
      run.options.last = *last;
      lines_given = true;
    } else if (argument == "--dry-run" && value.empty()) {
      run.dry_run = true;
      run.options.make_bytes = false;
    } else if (argument == "--force" && value.empty()) {
      run.options.force = true;
    } else {
      return std::nullopt;
    }
  }
  // With --lines, the range's new numbers start at its first unless --start says otherwise.
  run.options.start = start ? *start : lines_given ? run.options.first : 10;
  return run;
}

// "NAME:LINE: text" for each message kept, then how many more of that kind ("NAME: 7 more
// notes").
void SayMessages(const std::string& name, const CappedList<LineMessage>& messages,
                 std::string_view kind) {
  if (messages.Empty()) return;
  std::vector<std::string> said;
  for (const LineMessage& message : messages.Kept())
    said.push_back(ShownText(name) + ":" + std::to_string(message.file_line) + ": " + message.text);
  if (std::string more =
          MoreLine(ShownText(name), messages.Count(), static_cast<int64_t>(said.size()), kind);
      !more.empty())
    said.push_back(std::move(more));
  SayOnStandardError(said);
}

// "NAME: 57 lines renumbered 10-570 by 10; 23 jump targets rewritten".
std::string ResultLine(const std::string& name, const Renumbered& done, uint32_t step,
                       bool dry_run) {
  const std::string would = dry_run ? " would be" : "";
  return ShownText(name) + ": " + Counted(done.lines, "line") + would + " renumbered " +
         std::to_string(done.first_new) + "-" + std::to_string(done.last_new) + " by " +
         std::to_string(step) + "; " + Counted(done.targets_rewritten, "jump target") + would +
         " rewritten";
}

// One file: false when it was refused.
bool RenumberFile(Console& console, const Run& run, const basic::Machine& machine,
                  OverwriteAnswer& answer, const std::string& name, HostFile& file) {
  const FileStatus opened = file.StatusAtOpen();
  std::string bytes;
  if (!file.ReadWhole(&bytes, SourceSite::current())) ThrowRunError(kErrReadPastEnd);
  file.Close(SourceSite::current());
  const Renumbered done = Renumber(bytes, run.options, machine);
  if (!done.refusals.Empty()) {
    SayMessages(name, done.refusals, "reason");
    SayMessages(name, done.notes, "note");
    SayOnStandardError(ShownText(name) + ": not renumbered");
    return false;
  }
  SayMessages(name, done.notes, "note");
  if (done.lines == 0 || !done.changed) {
    console.WriteLine(ShownText(name) + ": nothing to renumber");
    return true;
  }
  if (run.dry_run) {
    console.WriteLine(ResultLine(name, done, run.options.step, true));
    return true;
  }
  if (ConfirmOverwrite(console, name, kOverwriteUse, answer) == OverwriteDecision::kSkip)
    return true;
  // The new text replaces the file only when complete, with its rights, and only if no other
  // program changed it meanwhile.
  ReplacingFile replacement;
  if (int error =
          replacement.TryReplaceWith(name, done.bytes, &opened, &opened, SourceSite::current())) {
    SayOnStandardError(replacement.WhyNotReplaced(error));
    ThrowIoError(error, SourceSite::current());
  }
  console.WriteLine(ResultLine(name, done, run.options.step, false));
  if (std::string note = replacement.TakeNote(); !note.empty()) SayOnStandardError(note);
  return true;
}

}  // namespace

int RunRenum(Tool& tool) {
  // The model the program is for, and a line's width as the cable will send its characters:
  // varnel.ini's model= and charset, read as kolvar reads them.
  const CableSettings cable = ReadCableSettings();
  const basic::Machine& machine = *cable.model;
  std::optional<Run> run = RunOf(tool, machine.Limits().highest_number);
  if (!run) {
    SayOnStandardError(std::string(kUsage));
    return 2;
  }
  run->options.charset = cable.charset;
  Console& console = tool.console;
  console.ClearScreen();
  // The banner shows every argument; the list is the file names alone.
  WriteBanner(tool, kTexts.banner);
  if (!cable.bad_model.empty()) SayOnStandardError(cable.bad_model);
  std::vector<std::string> names = run->files;
  if (names.empty()) {
    std::string typed = AskFileName(console, kTexts.prompt);
    if (typed.empty()) return 0;
    names.push_back(std::move(typed));
  }
  console.WriteLine();
  OverwriteAnswer answer;
  bool refused = false;
  size_t found = 0;
  // Each file is replaced by its renumbered text: one that cannot be (another program holds
  // it without sharing its deletion, on Windows) is not found, and the run goes on.
  ForEachFile(
      tool, kTexts, names,
      [&](const std::string& name, HostFile& file) {
        ++found;
        if (!RenumberFile(console, *run, machine, answer, name, file)) refused = true;
      },
      FileAccess::kReplace);
  // A name not found stops a "renum X && varnel X" as a refusal does.
  return refused || found < names.size() ? 1 : 0;
}

}  // namespace pc::renum
