#include "sizescan/kolvar.hpp"

#include <optional>

#include "base/stop_signals.hpp"
#include "basic/checks.hpp"
#include "basic/measure.hpp"
#include "basic/pc1360.hpp"
#include "cable/settings_file.hpp"
#include "common/file_args.hpp"
#include "common/messages.hpp"
#include "common/shown_text.hpp"
#include "common/text_file.hpp"
#include "host/processors.hpp"
#include "sizescan/checks_ahead.hpp"

namespace pc::kolvar {
namespace {

constexpr FileToolTexts kTexts{
    .banner = "Kolvar ",
    .prompt = "Enter file: ",
    .banner_line_before_prompt = false,
    .empty_name_ends_run = true,
    .not_found_tail = " not found!",
};

void ScanFile(Console& console, TextWriter& size_log, TextReader& file,
              basic::ProgramChecks& checks, ChecksAhead& ahead, const ProgramReading& reading,
              const std::string& name, HostFile& opened) {
  const int64_t length = opened.StatusAtOpen().size;
  // What the threads ahead found of the file as it is now, if they could.
  std::optional<Found> found = ahead.Take(name, opened.StatusAtOpen());
  file.Open(std::move(opened));
  console.WriteLine(ShownText(name));
  console.FlushBeforeWorkOn(length);
  if (found) {
    CheckStop();  // a stop is seen at each file, as when the file is read
  } else {
    found = Examine(file, checks, reading, name);
  }
  // The line numbers and the size in one pass over the bytes: the screen shows them in the
  // order of the two passes they stand for.
  const basic::ProgramScan& scan = found->scan;
  const basic::LineNumbers& numbers = scan.numbers;
  const basic::FileSize& size = scan.size;
  console.WriteLine(Text() << "First line: " << ShownText(numbers.first));
  console.WriteLine(Text() << "Last line: " << ShownText(numbers.last));
  console.WriteText("Scanning size... ");

  size_log.WriteLine(Text() << "File: " << name << ", start line: " << numbers.first
                            << ", end line: " << numbers.last << ", size: " << size.program_size);
  // One line per file reaches the disk at once, so a later failure loses none of them.
  size_log.Flush();
  console.WriteLine(Text() << "done: " << size.program_size << " bytes on PC-1360; "
                           << size.command_count << " commands were detected!");
  // Beside the screen, on standard error (which shows what the screen gathered first): what
  // the pocket computer will make of the program, and the card it needs by what it stores,
  // the characters as varnel will send them. All of them in one write, after the screen's
  // gathered lines.
  SayOnStandardError(found->notes);
  console.WriteLine();
  file.Close();
}

}  // namespace

int RunKolvar(Tool& tool) {
  Console& console = tool.console;
  console.ClearScreen();
  TextWriter size_log;
  if (FileExists(kSizeLogName)) {
    size_log.OpenForAppend(kSizeLogName);
  } else {
    size_log.Create(kSizeLogName);
    size_log.AppendFromNowOn();  // another kolvar may add its lines at the same time
  }
  // The characters count as varnel will send them, and the lines as its model reads them:
  // varnel.ini read once, and a model= that names none said once.
  const CableSettings cable = ReadCableSettings();
  SayCableSettings(cable);
  const ProgramReading reading{cable.model, cable.charset, cable.drop_remarks};
  TextReader reader;                          // one read buffer for every file of the run
  basic::ProgramChecks checks(*cable.model);  // and one set of the checks' tables
  checks.SetProcessors(UsableProcessors());
  std::optional<std::vector<std::string>> names = FileNames(tool, kTexts);
  if (!names) return 0;  // an empty typed name ends the run
  // The checks of the next small programs, made on other threads while one is shown.
  ChecksAhead ahead(*names, reading, ChecksAhead::WorkersFor(names->size()));
  ForEachFile(tool, kTexts, *names, [&](const std::string& name, HostFile& file) {
    ScanFile(console, size_log, reader, checks, ahead, reading, name, file);
  });
  size_log.Close();
  return 0;
}

}  // namespace pc::kolvar
