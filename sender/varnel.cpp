#include "sender/varnel.hpp"

#include "common/file_args.hpp"
#include "common/progress_dots.hpp"
#include "common/record_file.hpp"
#include "sender/settings.hpp"
#include "serial/com_driver.hpp"
#include "serial/readiness.hpp"

namespace pc::varnel {
namespace {

using serial::ComDriver;
using serial::PcHardware;

constexpr FileToolTexts kTexts{
    .banner = "varnel.exe ",
    .prompt = "Enter file: ",
    .banner_line_before_prompt = true,
    .empty_name_ends_run = false,
    .not_found_tail = " not found!",
};

// The port character read as a decimal number, minus 1 (-1 for a character that is no digit).
int PortIndexOf(char port_character) {
  return port_character >= '0' && port_character <= '9' ? port_character - '0' - 1 : -1;
}

void SendFile(Console& console, PcHardware& hardware, ComDriver& driver, int port_index,
              const std::string& name) {
  RecordFile file;
  file.Open(name);
  bool first_byte = true;
  ProgressDots dots(file.FileLength(), 10.0);
  driver.ActivePort = static_cast<uint8_t>(port_index);
  while (!file.AtEnd() && !console.KeyWaiting()) {
    uint8_t byte = file.ReadRecord();
    // The byte goes also when a key ended the wait, unless the transmitter could take none
    // (a device whose queue stays full): then the byte in hand is dropped and the key ends
    // the transfer, instead of a send that waits for room for ever.
    uint16_t status = serial::WaitUntilReady(console, hardware, port_index);
    if (status != serial::PortReady && !(status & serial::kStatusHoldingEmpty)) break;
    driver.ComSend(byte);
    if (first_byte) {
      console.WriteText(Text() << "Sending file " << name << ".");
      first_byte = false;
    }
    if (dots.Count()) console.WriteText(".");
  }
  console.WriteLine("fertig.");
  file.Close();
}

}  // namespace

int RunVarnel(Tool& tool, PcHardware& hardware) {
  Console& console = tool.console;
  ComDriver driver(hardware);  // gives the port back on every way out of this function
  driver.ComDriverInit();
  Settings settings;
  LoadSettings(settings);
  const int port_index = PortIndexOf(settings.port_character);
  console.ClearScreen();
  RunFileList(
      tool, kTexts,
      [&] {
        driver.ComOpen(settings.port_character, settings.line_speed, 1, 8, 'N');
        console.WriteLine(Text() << "COM " << port_index + 1 << " open!");
        console.WriteLine("Waiting for Pocket Computer.");
      },
      [&](const std::string& name) { SendFile(console, hardware, driver, port_index, name); });
  // A device that stopped working took the bytes sent since to nowhere.
  return hardware.LinkLost() ? 1 : 0;
}

}  // namespace pc::varnel
