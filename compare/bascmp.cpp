#include "compare/bascmp.hpp"

#include <optional>
#include <string>
#include <vector>

#include "base/run_error.hpp"
#include "basic/checks.hpp"
#include "cable/settings_file.hpp"
#include "common/capped_list.hpp"
#include "common/file_args.hpp"
#include "common/messages.hpp"
#include "common/shown_text.hpp"
#include "common/text_file.hpp"
#include "host/host_file.hpp"

namespace pc::bascmp {
namespace {

constexpr std::string_view kUsage = "usage: bascmp [--quiet] [--] FIRST.BAS SECOND.BAS";

struct Run {
  bool quiet = false;
  std::vector<std::string> files;
};

// The options and the two names; none for a usage error. "--" ends the options, and a name the
// program made from a wildcard is a file's name whatever it starts with.
std::optional<Run> RunOf(const Tool& tool) {
  Run run;
  bool options_ended = false;
  for (size_t i = 0; i < tool.arguments.size(); ++i) {
    const std::string& argument = tool.arguments[i];
    const bool may_be_option = !options_ended && tool.MayBeOption(i);
    if (may_be_option && argument == "--") {
      options_ended = true;
    } else if (may_be_option && argument == "--quiet") {
      run.quiet = true;
    } else if (may_be_option && argument.starts_with("--")) {
      return std::nullopt;
    } else {
      run.files.push_back(argument);
    }
  }
  if (run.files.size() != 2) return std::nullopt;
  return run;
}

// What the machine would hold of one file, and what the reading said of it.
struct Held {
  std::vector<basic::HeldLine> lines;  // by rising number
  int64_t stored_bytes = 0;
  std::vector<std::string> refused;  // "NAME:LINE: ..." on the lines the machine refuses
};

// Why a name cannot be compared, as standard error says it; empty when it can be read.
std::string WhyNotReadable(const std::string& name, HostFile& file) {
  int error = 0;
  if (OpenInputFile(name, file, &error, FileAccess::kReadOnly)) return {};
  const std::string shown = ShownText(name);
  FileStatus status;
  const bool there = StatusOf(name, &status);
  if (error == 0 || (there && !status.regular)) return shown + ": not a plain file";
  if (!there || IsNotFound(error)) return shown + ": not found";
  if (std::string why = WhyNotOpened(name, error); !why.empty()) return why;
  return shown + ": cannot be read";
}

// The file read once, as the machine stores it: the checks' reading, keeping its lines.
Held Read(const std::string& name, HostFile& opened, basic::ProgramChecks& checks,
          basic::Charset charset) {
  TextReader reader;
  reader.Open(std::move(opened));
  checks.CheckFile(reader, charset);
  reader.Close();
  return {checks.HeldLines(), checks.StoredBytes(), checks.Notes(name, basic::NoteSet::kRefused)};
}

// One line number that differs: its line in each file (none where the file has none).
struct Difference {
  uint32_t number;
  const basic::HeldLine* first;
  const basic::HeldLine* second;
};

}  // namespace

int RunBascmp(Tool& tool) {
  std::optional<Run> run = RunOf(tool);
  if (!run) {
    SayOnStandardError(std::string(kUsage));
    return 2;
  }
  // Both read as kolvar reads them: the model and the charset of varnel.ini (with --quiet
  // only trouble is said).
  const CableSettings cable = ReadCableSettings();
  if (!cable.bad_model.empty() && !run->quiet) SayOnStandardError(cable.bad_model);
  const basic::Machine& machine = *cable.model;
  const std::string& first_name = run->files[0];
  const std::string& second_name = run->files[1];
  std::vector<Held> held;
  basic::ProgramChecks checks(machine);  // its tables set up once for both files
  checks.SetKeepLines(true);
  for (const std::string& name : run->files) {
    HostFile file;
    if (std::string why = WhyNotReadable(name, file); !why.empty()) {
      SayOnStandardError(why);
      return 2;
    }
    try {
      held.push_back(Read(name, file, checks, cable.charset));
    } catch (const RunError&) {
      SayOnStandardError(ShownText(name) + ": cannot be read");
      return 2;
    }
  }
  // The line numbers either holds, in rising order, and those that differ.
  std::vector<Difference> differences;
  int64_t numbers = 0;
  std::vector<std::string> notes;  // on the lines the same only by a rule not confirmed
  const std::vector<basic::HeldLine>& first = held[0].lines;
  const std::vector<basic::HeldLine>& second = held[1].lines;
  for (size_t i = 0, j = 0; i < first.size() || j < second.size(); ++numbers) {
    const basic::HeldLine* a = i < first.size() ? &first[i] : nullptr;
    const basic::HeldLine* b = j < second.size() ? &second[j] : nullptr;
    if (a && b && a->number == b->number) {
      ++i, ++j;
      if (a->stored != b->stored) {
        differences.push_back({a->number, a, b});
      } else if (a->text != b->text) {
        // The same lines as the machine holds them, written otherwise: where that rests on a
        // keyword not in capitals, kolvar's note says so.
        for (const auto& [name, line] : {std::pair{&first_name, a}, std::pair{&second_name, b}})
          if (!line->lower_keyword_note.empty())
            notes.push_back(ShownText(*name) + ":" + std::to_string(line->file_line) + ": " +
                            line->lower_keyword_note);
      }
    } else if (a && (!b || a->number < b->number)) {
      ++i;
      differences.push_back({a->number, a, nullptr});
    } else {
      ++j;
      differences.push_back({b->number, nullptr, b});
    }
  }
  const bool same = differences.empty();
  if (run->quiet) return same ? 0 : 1;
  for (const Held& file : held) SayOnStandardError(file.refused);
  SayOnStandardError(notes);
  Console& console = tool.console;
  const std::string first_shown = ShownText(first_name);
  const std::string second_shown = ShownText(second_name);
  size_t said = 0;
  for (const Difference& difference : differences) {
    if (said == kMessagesShown) break;
    ++said;
    const std::string line = "line " + std::to_string(difference.number);
    if (difference.first && difference.second) {
      console.WriteLine(line + " differs:");
      console.WriteLine("  " + first_shown + ": " + ShownText(difference.first->text));
      console.WriteLine("  " + second_shown + ": " + ShownText(difference.second->text));
    } else {
      console.WriteLine(line + ": only in " + (difference.first ? first_shown : second_shown));
    }
  }
  if (const size_t more = differences.size() - said; more > 0)
    console.WriteLine(Counted(static_cast<int64_t>(more), "more line number") +
                      (more == 1 ? " differs" : " differ"));
  if (same) {
    console.WriteLine(first_shown + " and " + second_shown + " hold the same program for " +
                      machine.TheName() + " (" + Counted(numbers, "line") + ", stored in " +
                      Counted(held[0].stored_bytes, "byte") + ")");
  } else {
    console.WriteLine(first_shown + " and " + second_shown + " differ in " +
                      std::to_string(differences.size()) + " of the " +
                      Counted(numbers, "line number") + " either holds");
  }
  return same ? 0 : 1;
}

}  // namespace pc::bascmp
