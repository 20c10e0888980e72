#include "sender/settings.hpp"

#include <string_view>

#include "common/file_args.hpp"
#include "common/replacing_file.hpp"
#include "common/run_error.hpp"
#include "common/text_file.hpp"

namespace pc::varnel {

void WriteDefaultSettings() {
  // Something of that name that cannot be read as settings (a read-only file, a directory, a
  // device) is not replaced: opening it gives the reason.
  HostFile existing;
  int error = existing.TryOpen(kSettingsName, FileAccess::kReadWrite);
  if (error == 0) ThrowRunError(kErrAccessDenied);
  if (!IsNotFound(error)) ThrowIoError(error, SourceSite::current());
  // Written under a temporary name and renamed when complete: a full disk leaves nothing.
  static constexpr std::string_view kDefaults = "1\r\n1200\r\n";
  ReplacingFile replacement;
  HostFile file = replacement.Begin(kSettingsName, SourceSite::current());
  file.WriteAll(reinterpret_cast<const uint8_t*>(kDefaults.data()), kDefaults.size(),
                SourceSite::current());
  file.Close(SourceSite::current());
  replacement.Commit(nullptr, SourceSite::current());
}

void LoadSettings(Settings& settings) {
  if (!InputFileExists(kSettingsName)) WriteDefaultSettings();
  TextReader file;
  file.Open(kSettingsName);
  settings.port_character = file.ReadChar();
  file.SkipLine();
  settings.line_speed = static_cast<int16_t>(file.ReadInteger());
  file.SkipLine();
  file.Close();
}

}  // namespace pc::varnel
