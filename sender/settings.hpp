#pragma once
// Varnel's settings file "varnel.ini" in the current directory: line 1 the port character
// ('1' COM1, '2' COM2), line 2 the line speed in baud.
#include <cstdint>

namespace pc::varnel {

inline constexpr const char* kSettingsName = "varnel.ini";

struct Settings {
  char port_character = '1';
  int16_t line_speed = 1200;
};

// Creates "varnel.ini" with "1" and "1200", each line ended by CR LF.
void WriteDefaultSettings();

// Makes sure the file exists, then reads the port character and the speed from it.
void LoadSettings(Settings& settings);

}  // namespace pc::varnel
