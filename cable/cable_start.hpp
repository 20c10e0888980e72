#pragma once
// How varnel and empfang start: the driver's start routine, then the settings (before the
// screen is cleared), the port they name, and later the opening of that port.
#include "cable/settings_file.hpp"
#include "common/console.hpp"
#include "serial/driver/com_driver.hpp"
#include "serial/pc/pc_hardware.hpp"

namespace pc {

class CableStart {
 public:
  // Blocks only on the settings file. Runs ComDriverInit, reads varnel.ini for that program
  // (creating it) and sets the driver's ActivePort; a bad settings file stops the run with its
  // run-time error.
  CableStart(serial::PcHardware& hardware, SettingUser program);

  // Opens the port of the settings at their speed, 8 data bits, 1 stop bit, no parity, and
  // writes "COM N open!". Never blocks.
  void OpenPort(Console& console);

  serial::ComDriver driver;  // gives the port back on every way out of the program
  const Settings settings;
  const int port_index;
};

}  // namespace pc
