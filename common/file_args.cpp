/*
 * Turns the command line, or one typed answer, into a list of names and hands each file that opens
 * to the caller's work. RunFileList drives it: FileNames writes the banner and forms the list,
 * then ForEachFile opens each name through OpenInputFile. A name that fails gets a line on the
 * screen first and then, where WhyNotOpened finds a reason, one on standard error.
 */
#include "common/file_args.hpp"

#include "common/messages.hpp"
#include "common/shown_text.hpp"
#include "host/host_file.hpp"

namespace pc {

bool FileExists(const std::string& name) {
  HostFile probe;
  return !name.empty() && probe.TryOpen(name, FileAccess::kReadWrite) == 0;
}

bool InputFileExists(const std::string& name) {
  HostFile probe;
  return OpenInputFile(name, probe);
}

// An empty name and something that is no plain file both return false with error 0, so
// WhyNotOpened stays silent for them. In the second case the file is left open in the caller's
// object.
bool OpenInputFile(const std::string& name, HostFile& file, int* host_error, FileAccess access) {
  const int error = name.empty() ? 0 : file.TryOpen(name, access);
  if (host_error) *host_error = error;
  return !name.empty() && error == 0 && file.IsRegular();
}

void WriteBanner(Tool& tool, std::string_view literal) {
  Text line;
  line << literal;
  for (const std::string& argument : tool.arguments) line << ShownText(argument) << ' ';
  tool.console.WriteText(line);
}

std::string AskFileName(Console& console, std::string_view prompt) {
  console.WriteText(prompt);
  return console.ReadLine();
}

void ReportNotFound(Console& console, const FileToolTexts& texts, const std::string& name) {
  console.WriteLine(Text() << "File " << ShownText(name) << texts.not_found_tail);
}

std::string WhyNotOpened(const std::string& name, int host_error) {
  FileStatus status;
  // The status is looked up by name after the failed open, so it tells what is there now.
  if (host_error == 0 || !StatusOf(name, &status) || !status.regular) return {};
  if (IsInUse(host_error)) return ShownText(name) + " is in use by another program";
  // Tested before the permission error: a read-only file that was refused access is called
  // read-only, not "permission denied".
  if (status.read_only) return ShownText(name) + " is read-only";
  if (IsPermissionDenied(host_error)) return ShownText(name) + ": permission denied";
  return {};
}

namespace {

// Why a plain file that is there failed the probe, on standard error beside the screen's "not
// found": another program holds it, it is read-only, or its rights refuse the access.
void SayWhyNotOpened(const std::string& name, int host_error) {
  if (std::string why = WhyNotOpened(name, host_error); !why.empty()) SayOnStandardError(why);
}

}  // namespace

void ForEachFile(Tool& tool, const FileToolTexts& texts, const std::vector<std::string>& names,
                 const PerFile& per_file, FileAccess access) {
  for (const std::string& name : names) {
    // Declared inside the loop, so one file is closed before the next name is opened.
    HostFile file;
    int error = 0;
    if (OpenInputFile(name, file, &error, access)) {
      per_file(name, file);
    } else {
      ReportNotFound(tool.console, texts, name);
      SayWhyNotOpened(name, error);
    }
  }
}

bool ReplaceableOrSaid(Console& console, const FileToolTexts& texts, const std::string& name) {
  HostFile probe;
  const int error = probe.TryOpen(name, FileAccess::kReplace);
  if (error == 0) return true;
  ReportNotFound(console, texts, name);
  SayWhyNotOpened(name, error);
  return false;
}

std::optional<std::vector<std::string>> FileNames(Tool& tool, const FileToolTexts& texts) {
  Console& console = tool.console;
  WriteBanner(tool, texts.banner);
  if (texts.banner_line_before_prompt) console.WriteLine();
  std::vector<std::string> names = tool.arguments;
  if (names.empty()) {
    std::string typed = AskFileName(console, texts.prompt);
    if (typed.empty() && texts.empty_name_ends_run) return std::nullopt;
    // An empty answer that does not end the run stays in the list as an empty name and ends up as
    // a not-found line.
    names.push_back(std::move(typed));
    // The typed answer's line ends here, so what follows starts on a line of its own.
    console.WriteLine();
  } else if (!texts.banner_line_before_prompt) {
    // With arguments the banner's line is still open here, unless banner_line_before_prompt has
    // already ended it; a second line end would leave a blank line.
    console.WriteLine();
  }
  return names;
}

bool RunFileList(Tool& tool, const FileToolTexts& texts, const std::function<void()>& before_files,
                 const PerFile& per_file) {
  std::optional<std::vector<std::string>> names = FileNames(tool, texts);
  if (!names) return false;
  if (before_files) before_files();
  ForEachFile(tool, texts, *names, per_file);
  return true;
}

}  // namespace pc
