#include "receiver/empfang.hpp"

#include "common/bytes.hpp"
#include "common/file_args.hpp"
#include "common/host_file.hpp"
#include "common/output_name.hpp"
#include "common/record_file.hpp"
#include "common/replacing_file.hpp"
#include "common/run_error.hpp"
#include "common/settings_file.hpp"
#include "common/written_dots.hpp"
#include "serial/com_driver.hpp"
#include "serial/readiness.hpp"
#include "serial/uart_registers.hpp"

namespace pc::empfang {
namespace {

using serial::ComDriver;
using serial::PcHardware;

constexpr std::string_view kBanner = "Empfang ";
constexpr std::string_view kPrompt = "Enter file: ";
constexpr OverwriteUse kQuestion{"Overwrite file ", false};
constexpr int64_t kBytesPerDot = 1024;
// While receiving, the port is served this often (bytes reach the ring only when the main
// flow calls the hardware); resting longer between looks costs less processor.
constexpr std::chrono::microseconds kRest{5000};

// Line errors as the status word shows them (LSR in its high byte, cleared when read).
struct Damage {
  int64_t bytes = 0, framing = 0, parity = 0, overrun = 0;

  void Note(uint16_t status) {
    if (status & serial::kStatusNoHardware) return;  // no hardware answers
    uint8_t line_status = static_cast<uint8_t>(status >> 8);
    bool framing_error = line_status & serial::uart::kLsrFe;
    bool parity_error = line_status & serial::uart::kLsrPe;
    bool overrun_error = line_status & serial::uart::kLsrOe;
    if (!framing_error && !parity_error && !overrun_error) return;
    ++bytes;
    framing += framing_error;
    parity += parity_error;
    overrun += overrun_error;
  }
};

enum class Ending { kEndOfFile, kIdle, kKey };

class Receiver {
 public:
  Receiver(Console& console, PcHardware& hardware, ComDriver& driver, int port_index,
           const Settings& settings)
      : console_(console),
        hardware_(hardware),
        driver_(driver),
        port_index_(port_index),
        eof_(settings.receive_eof),
        idle_(std::chrono::seconds(settings.receive_idle_s)) {}

  // Receives one file into name. False when a key came before its first byte: nothing was
  // written, and the run takes no more files.
  bool ReceiveFile(const std::string& name, const FileStatus* existing) {
    // Bytes that came before this file are not part of it.
    while (driver_.ComTake(port_index_)) {
    }
    dropped_before_ = driver_.Dropped(port_index_);
    console_.WriteLine("Waiting for Pocket Computer. Press a key to stop.");
    std::optional<uint8_t> first = Next(/*idle_ends=*/false);
    if (!first) {
      console_.WriteLine("Nothing received.");
      return false;
    }
    console_.WriteText(Text() << "Receiving file " << name << ".");
    // The bytes go to a temporary file beside the name, which replaces it once the file ended;
    // Ctrl-C or an error leaves an existing file as it was.
    ReplacingFile replacement;
    HostFile temporary = replacement.Begin(name, SourceSite::current());
    if (existing) replacement.KeepOwnerAndMode(temporary, *existing, SourceSite::current());
    RecordFile file;
    file.Open(std::move(temporary));
    WrittenDots dots(console_, file);
    int64_t bytes = 0, lines = 0;
    Ending ending = Ending::kEndOfFile;
    for (std::optional<uint8_t> byte = first;; byte = Next(/*idle_ends=*/true)) {
      if (!byte) {
        ending = ending_;
        break;
      }
      if (eof_ && *byte == *eof_) break;  // not written; what follows waits for the next file
      file.WriteRecord(*byte);
      ++bytes;
      if (*byte == kCr) ++lines;
      if (bytes % kBytesPerDot == 0) dots.Add();
    }
    dots.Show();
    file.Close();
    replacement.Commit(existing, SourceSite::current());
    console_.WriteLine(Text() << "fertig. " << bytes << " bytes, " << lines << " lines.");
    damage_.overrun += driver_.Dropped(port_index_) - dropped_before_;
    damage_.bytes += driver_.Dropped(port_index_) - dropped_before_;
    if (damage_.bytes > 0) {
      console_.WriteLine(Text() << damage_.bytes << " bytes arrived damaged (framing "
                                << damage_.framing << ", parity " << damage_.parity << ", overrun "
                                << damage_.overrun << "): check the speed and the cable.");
      any_damage_ = true;
    }
    damage_ = {};
    return ending != Ending::kKey;
  }

  bool AnyDamage() const { return any_damage_; }

 private:
  // The next byte, or none when the file ends without one: a key (taken not), or, once bytes
  // came, the idle time without a byte.
  std::optional<uint8_t> Next(bool idle_ends) {
    Duration since = hardware_.Now();
    for (;;) {
      if (std::optional<uint8_t> byte = driver_.ComTake(port_index_)) return byte;
      damage_.Note(hardware_.ComLineStatus(port_index_));
      if (console_.KeyWaiting()) {
        ending_ = Ending::kKey;
        return std::nullopt;
      }
      if (idle_ends && idle_ > Duration(0) && hardware_.Now() - since >= idle_) {
        ending_ = Ending::kIdle;
        return std::nullopt;
      }
      // Bytes gather in the ring meanwhile; one look every few milliseconds takes them all.
      console_.WaitForKey(kRest);
    }
  }

  Console& console_;
  PcHardware& hardware_;
  ComDriver& driver_;
  int port_index_;
  std::optional<uint8_t> eof_;
  Duration idle_;
  Damage damage_;
  int64_t dropped_before_ = 0;
  Ending ending_ = Ending::kEndOfFile;
  bool any_damage_ = false;
};

}  // namespace

int RunEmpfang(Tool& tool, PcHardware& hardware) {
  Console& console = tool.console;
  ComDriver driver(hardware);  // gives the port back on every way out of this function
  driver.ComDriverInit();
  const Settings settings = LoadSettings();
  const int port_index = PortIndexOf(settings.port_character);
  driver.ActivePort = static_cast<uint8_t>(port_index);
  console.ClearScreen();
  WriteBanner(tool, kBanner);
  std::vector<std::string> names = tool.arguments;
  if (names.empty()) {
    std::string typed = AskFileName(console, kPrompt);
    if (typed.empty()) return 0;  // an empty name ends the run
    names.push_back(std::move(typed));
  }
  console.WriteLine();
  driver.ComOpen(settings.port_character, settings.line_speed, 1, 8, 'N');
  console.WriteLine(Text() << "COM " << port_index + 1 << " open!");
  Receiver receiver(console, hardware, driver, port_index, settings);
  OverwriteAnswer answer;
  for (const std::string& name : names) {
    // What stands there now, looked at as it is: a read-only file or something that is no
    // plain file is never replaced.
    FileStatus existing;
    bool exists = StatusOf(name, &existing);
    if (exists) {
      HostFile probe;
      if (!existing.regular || probe.TryOpen(name, FileAccess::kReadWrite) != 0)
        ThrowRunError(kErrAccessDenied);
    }
    if (AskOverwrite(console, name, kQuestion, answer, exists) == OverwriteDecision::kSkip)
      continue;
    if (!receiver.ReceiveFile(name, exists ? &existing : nullptr)) break;
  }
  return receiver.AnyDamage() || hardware.LinkLost() ? 1 : 0;
}

}  // namespace pc::empfang
