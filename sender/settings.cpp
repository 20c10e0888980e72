#include "sender/settings.hpp"

#include "common/file_args.hpp"
#include "common/text_file.hpp"

namespace pc::varnel {

void WriteDefaultSettings() {
  TextWriter file;
  file.Create(kSettingsName);
  file.WriteLine("1");
  file.WriteLine("1200");
  file.Close();
}

void LoadSettings(Settings& settings) {
  if (!FileExists(kSettingsName)) WriteDefaultSettings();
  TextReader file;
  file.Open(kSettingsName);
  settings.port_character = file.ReadChar();
  file.SkipLine();
  settings.line_speed = static_cast<int16_t>(file.ReadInteger());
  file.SkipLine();
  file.Close();
}

}  // namespace pc::varnel
