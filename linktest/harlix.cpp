#include "linktest/harlix.hpp"

#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "common/messages.hpp"
#include "common/replacing_file.hpp"
#include "common/shown_text.hpp"
#include "host/host_errors.hpp"
#include "host/host_file.hpp"
#include "host/replace_calls.hpp"
#include "linktest/modem_watch.hpp"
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

constexpr std::string_view kAdviceOption = "--advice=";

// The FILE of --advice=FILE among the arguments (the others are ignored, as always); none
// when there is no such option. "--" ends the options, and a name the program made from a
// wildcard is no option. Says why and gives false for one that cannot be: no name, a name at
// which anything stands already (a symbolic link too, also one that leads to nothing: harlix
// never writes through one, nor replaces a file), or one that cannot be made.
bool AdviceFileOf(const Tool& tool, std::optional<std::string>* file) {
  for (size_t i = 0; i < tool.arguments.size(); ++i) {
    const std::string& argument = tool.arguments[i];
    if (!tool.MayBeOption(i)) continue;
    if (argument == "--") break;
    if (!argument.starts_with("--advice")) continue;
    if (!argument.starts_with(kAdviceOption) || argument.size() == kAdviceOption.size()) {
      SayOnStandardError("harlix: --advice needs a file: --advice=FILE");
      return false;
    }
    *file = argument.substr(kAdviceOption.size());
  }
  if (!*file) return true;
  if (NameExists(**file)) {
    SayOnStandardError("harlix: " + ShownText(**file) +
                       " is there already: --advice writes only a new file");
    return false;
  }
  if (int error = CheckCanCreate(**file)) {
    SayOnStandardError("harlix: " + ShownText(**file) +
                       " cannot be made: the folder or the name refuses it (error " +
                       std::to_string(RunErrorCodeFor(error)) + ")");
    return false;
  }
  return true;
}

// Beside the screen, once the run ends: what the port showed and the settings that fit, and
// with --advice those settings as a varnel.ini of their own in file (never replacing one that
// another program made there meanwhile). A port whose device never opened showed nothing of
// the cable: that is said, and no file is written. False when file was asked for and is not
// written.
bool SayAdvice(const ModemWatch& watch, bool never_opened, char port_character,
               const std::optional<std::string>& file) {
  const std::string port = std::string("COM") + port_character;
  if (never_opened) {
    std::vector<std::string> said = {"nothing of the cable could be seen: " + port +
                                     " did not open"};
    if (file) said.push_back(ShownText(*file) + " not written: " + port + " did not open");
    SayOnStandardError(said);
    return !file;
  }
  const Advice advice = AdviceFor(watch);
  if (advice.lines.empty()) {
    if (file) SayOnStandardError(ShownText(*file) + " not written: nothing was seen of " + port);
    return !file;
  }
  std::vector<std::string> said = advice.lines;
  said.push_back(advice.SettingsLine());
  bool written = true;
  if (file) {
    // Whatever took the name meanwhile stays: a link too, which a new file would follow.
    bool taken = NameExists(*file);
    if (!taken) {
      ReplacingFile replacement;
      const int error = replacement.TryReplaceWith(*file, advice.SettingsFile(port_character),
                                                   nullptr, nullptr, SourceSite::current());
      if (error != 0 && !replacement.ChangedMeanwhile()) ThrowIoError(error, SourceSite::current());
      taken = error != 0;
    }
    if (taken) {
      said.push_back(ShownText(*file) +
                     " was made by another program meanwhile: it is kept, and the settings are "
                     "not written");
      written = false;
    } else {
      said.push_back("these settings are in " + ShownText(*file));
    }
  }
  SayOnStandardError(said);
  return written;
}

}  // namespace

int RunHarlix(Tool& tool, PcHardware& pc_hardware) {
  Console& console = tool.console;
  std::optional<std::string> advice_file;
  if (!AdviceFileOf(tool, &advice_file)) return 2;
  // Every status word of the port the test uses also goes to the watch, from the port's
  // opening to its release.
  ModemWatch watch;
  WatchedHardware hardware(pc_hardware, watch);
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
  hardware.WatchPort(port_index);
  driver.ComOpen(port_character, line_speed, 1, 8, 'N');
  watch.SetHasModemLines(hardware.HasModemLines(port_index));
  console.WriteLine(Text() << "COM " << port_index + 1 << " open!");
  console.WriteLine("Waiting for Pocket Computer. Press <ESC> to abort!");
  RunLinkTest(console, hardware, driver, port_index);
  if (!SayAdvice(watch, hardware.NeverOpened(port_index), port_character, advice_file)) return 2;
  return hardware.LinkLost() ? 1 : 0;
}

}  // namespace pc::harlix
