#include "linktest/harlix.hpp"

#include "base/bytes.hpp"
#include "common/shown_text.hpp"
#include "serial/driver/com_driver.hpp"
#include "serial/driver/readiness.hpp"

namespace pc::harlix {
namespace {

using serial::ComDriver;
using serial::PcHardware;
using serial::PortReady;

void RunLinkTest(Console& console, PcHardware& hardware, ComDriver& driver, int port_index) {
  driver.ActivePort = static_cast<uint8_t>(port_index);
  if (serial::WaitUntilReady(console, hardware, port_index) != PortReady) return;
  console.WriteLine();
  console.WriteLine("Bravo! Your pocket computer is ready for transfer!");
  console.WriteText("Sending the message... ");
  driver.ComSend('L');
  console.WriteText("L");
  for (char letter : {'O', 'V', 'E'}) {
    if (serial::WaitUntilReady(console, hardware, port_index) != PortReady) return;
    driver.ComSend(static_cast<uint8_t>(letter));
    console.WriteText(std::string_view(&letter, 1));
  }
  console.WriteLine();
  if (serial::WaitUntilReady(console, hardware, port_index) != PortReady) return;
  driver.ComSend(kCr);
  console.Pause(std::chrono::milliseconds(kPauseAfterMessageMs));

  // A pocket computer that got the message no longer waits for data; one ready answer among
  // the back-to-back queries means the message did not arrive.
  bool link_works = true;
  for (int poll = 0; poll < kVerdictPolls; ++poll)
    if (hardware.ComLineStatus(port_index) == PortReady) link_works = false;
  // A device that stopped working shows never ready, but the message cannot have arrived.
  if (hardware.LinkLost()) link_works = false;
  if (link_works) {
    console.WriteLine("This was it! Everything is working properly now!");
  } else {
    console.WriteLine(
        "Your PC-1360 still seems to wait for data. Perhaps the pin 3-3 connection is");
    console.WriteLine("damaged!");
  }
  console.WriteLine("Press <ENTER> for exit! You can switch off your pocket computer now!");
  while (console.GetKey() != kCr) {
  }
}

}  // namespace

int RunHarlix(Tool& tool, PcHardware& hardware) {
  Console& console = tool.console;
  ComDriver driver(hardware);  // gives the port back on every way out of this function
  driver.ComDriverInit();
  char port_character = '1';
  const int16_t line_speed = 1200;
  console.ClearScreen();
  console.WriteLine("Harlix - Standard Edition");
  console.WriteLine();
  console.WriteLine("Connect the cable properly, switch your PC-1360 on and type:");
  console.WriteLine("OPEN \"1200,N,8,1\"<ENTER> INPUT #1 I$<ENTER>");
  console.WriteLine();
  do {
    console.WriteText("Which COM Port (1 or 2)? ");
    port_character = static_cast<char>(console.GetKey());
    console.WriteLine(ShownText(std::string_view(&port_character, 1)));
  } while (port_character != '1' && port_character != '2');
  const int port_index = port_character - '1';
  driver.ComOpen(port_character, line_speed, 1, 8, 'N');
  console.WriteLine(Text() << "COM " << port_index + 1 << " open!");
  console.WriteLine("Waiting for Pocket Computer. Press <ESC> to abort!");
  RunLinkTest(console, hardware, driver, port_index);
  return hardware.LinkLost() ? 1 : 0;
}

}  // namespace pc::harlix
