#include "cable/cable_start.hpp"

#include <algorithm>

#include "basic/pc1360.hpp"
#include "common/messages.hpp"

namespace pc {
namespace {

// The driver starts before the settings are read, as in the original program.
Settings StartDriverThenLoad(serial::ComDriver& driver, SettingUser program) {
  driver.ComDriverInit();
  return LoadSettings(program);
}

}  // namespace

CableStart::CableStart(serial::PcHardware& hardware, SettingUser program)
    : driver(hardware),
      settings(StartDriverThenLoad(driver, program)),
      port_index(PortIndexOf(settings.port_character)) {
  driver.ActivePort = static_cast<uint8_t>(port_index);
  // Said once per run, and used all the same: another machine at the far end may take it. A
  // speed the driver has no code for runs at 9600 baud, which is said as the speed used.
  const int speed = settings.line_speed;
  const int used = serial::ComDriver::SpeedUsed(settings.line_speed);
  // The speeds of the model varnel sends to (empfang takes whatever comes: the PC-1360's);
  // a model whose speeds are not known is said nothing of.
  const basic::Machine& machine =
      program == SettingUser::kVarnel ? *settings.model : basic::Pc1360();
  const std::span<const int> speeds = machine.Speeds();
  const std::string takes =
      speeds.empty() ? "" : ": " + machine.TheName() + " takes " + machine.SpeedsText();
  if (used != speed) {
    SayOnStandardError(std::string(kSettingsName) + ": " + std::to_string(speed) +
                       " is no speed the port knows, so it runs at " + std::to_string(used) +
                       " baud" + takes);
  } else if (!speeds.empty() && std::find(speeds.begin(), speeds.end(), speed) == speeds.end()) {
    SayOnStandardError(std::string(kSettingsName) + ": " + std::to_string(speed) + " baud" + takes);
  }
}

void CableStart::OpenPort(Console& console) {
  driver.ComOpen(settings.port_character, settings.line_speed, 1, 8, 'N');
  console.WriteLine(Text() << "COM " << port_index + 1 << " open!");
}

}  // namespace pc
