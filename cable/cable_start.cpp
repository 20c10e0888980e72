#include "cable/cable_start.hpp"

namespace pc {
namespace {

// The driver starts before the settings are read, as in the original program.
Settings StartDriverThenLoad(serial::ComDriver& driver) {
  driver.ComDriverInit();
  return LoadSettings();
}

}  // namespace

CableStart::CableStart(serial::PcHardware& hardware)
    : driver(hardware),
      settings(StartDriverThenLoad(driver)),
      port_index(PortIndexOf(settings.port_character)) {
  driver.ActivePort = static_cast<uint8_t>(port_index);
}

void CableStart::OpenPort(Console& console) {
  driver.ComOpen(settings.port_character, settings.line_speed, 1, 8, 'N');
  console.WriteLine(Text() << "COM " << port_index + 1 << " open!");
}

}  // namespace pc
