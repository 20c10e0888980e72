#pragma once
// What the file programs share around their per-file work: the banner that echoes the
// command line, the list of names (the arguments, or one typed name), the existence probe
// and the not-found line.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/tool.hpp"
#include "host/host_file.hpp"

namespace pc {

struct FileToolTexts {
  std::string_view banner;          // "Kolvar ", "varnel.exe ", ...
  std::string_view prompt;          // asked when there are no arguments
  bool banner_line_before_prompt;   // the banner line ends before the prompt (Varnel)
  bool empty_name_ends_run;         // an empty typed name ends the program (Kolvar)
  std::string_view not_found_tail;  // after "File " and the name
};

// True when the name is not empty and the file can be opened for reading and writing. A
// pipe, a socket or a directory is never such a file.
bool FileExists(const std::string& name);
// FileExists for a file that is to be read: only a plain file counts, since the programs
// need one with a length (a device or /dev/fd/N would read as empty or never end).
bool InputFileExists(const std::string& name);
// InputFileExists, keeping the file it opened (read and write access, or kReplace for a file
// that is to be replaced) for the work on it; *host_error, when asked for, gets the open's own
// error (0 when it opened, also something that is no plain file).
bool OpenInputFile(const std::string& name, HostFile& file, int* host_error = nullptr,
                   FileAccess access = FileAccess::kReadWrite);

// The per-file work: the name, and the file the existence probe opened.
using PerFile = std::function<void(const std::string& name, HostFile& file)>;

// The literal, then every argument followed by one space, on the current line.
void WriteBanner(Tool& tool, std::string_view literal);

// The prompt on the current line, then one typed line.
std::string AskFileName(Console& console, std::string_view prompt);

void ReportNotFound(Console& console, const FileToolTexts& texts, const std::string& name);

// Never blocks for long. Why a plain file that is there failed its open with host_error, as
// standard error says it beside a "not found": "NAME is in use by another program", "NAME is
// read-only", "NAME: permission denied"; empty when there is nothing more to say (no error,
// no such file, no plain file, another error).
std::string WhyNotOpened(const std::string& name, int host_error);

// Each name in turn: the per-file work when it exists (opened with access: kReplace for files
// that are replaced in place), the not-found line otherwise, with why on standard error.
void ForEachFile(Tool& tool, const FileToolTexts& texts, const std::vector<std::string>& names,
                 const PerFile& per_file, FileAccess access = FileAccess::kReadWrite);

// Never blocks for long. Whether a file that passed the probe can also be replaced in place
// (opened once more with kReplace); when not, says so as the file loop says a file it cannot
// open: the not-found line, and why on standard error.
bool ReplaceableOrSaid(Console& console, const FileToolTexts& texts, const std::string& name);

// The banner and the list of names: the arguments, or one typed name; the line ends after
// them. None when an empty typed name ends the run.
std::optional<std::vector<std::string>> FileNames(Tool& tool, const FileToolTexts& texts);

// From the banner to the end of the file loop. before_files runs once between forming the
// list and its first name. Returns false when an empty typed name ended the run.
bool RunFileList(Tool& tool, const FileToolTexts& texts, const std::function<void()>& before_files,
                 const PerFile& per_file);

}  // namespace pc
