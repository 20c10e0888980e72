#include "receiver/empfang.hpp"

#include "base/bytes.hpp"
#include "base/run_error.hpp"
#include "basic/charset.hpp"
#include "cable/cable_start.hpp"
#include "common/file_args.hpp"
#include "common/messages.hpp"
#include "common/output_name.hpp"
#include "common/record_file.hpp"
#include "common/replacing_file.hpp"
#include "common/written_dots.hpp"
#include "host/host_errors.hpp"
#include "host/host_file.hpp"
#include "host/replace_calls.hpp"
#include "serial/driver/com_driver.hpp"
#include "serial/driver/readiness.hpp"

namespace pc::empfang {
namespace {

using serial::ComDriver;
using serial::PcHardware;

constexpr FileToolTexts kTexts{
    .banner = "Empfang ",
    .prompt = "Enter file: ",
    .banner_line_before_prompt = false,
    .empty_name_ends_run = true,
    .not_found_tail = {},  // a name to receive into need not exist
};
constexpr OverwriteUse kQuestion{"Overwrite file ", false};
constexpr int64_t kBytesPerDot = 1024;
// While receiving, the port is served this often (bytes reach the ring only when the main
// flow calls the hardware); resting longer between looks costs less processor.
constexpr std::chrono::microseconds kRest{5000};

// What arrived damaged in one file: the line errors the device counted and the bytes the
// driver dropped at a full ring (overruns too), from the file's first byte on.
struct Damage {
  serial::LineDamage line;
  int64_t dropped = 0;

  int64_t Bytes() const { return line.Total() + dropped; }
};

enum class Ending { kEndOfFile, kIdle, kKey, kLinkLost };

// A name to receive into, checked and answered for before the first byte is waited for.
struct Target {
  std::string name;
  bool exists = false;
  FileStatus existing;  // what stood there when it was looked at
};

class Receiver {
 public:
  Receiver(Console& console, PcHardware& hardware, ComDriver& driver, int port_index,
           const Settings& settings)
      : console_(console),
        hardware_(hardware),
        driver_(driver),
        port_index_(port_index),
        eof_(settings.receive_eof),
        charset_(settings.charset),
        idle_(std::chrono::seconds(settings.receive_idle_s)) {}

  // Bytes that came before the run's first file are not part of it. Only here: every byte
  // after an end-of-file byte belongs to the next file, however fast it came.
  void ForgetEarlierBytes() {
    while (driver_.ComTake(port_index_)) {
    }
  }

  // Receives one file into the target. An end-of-file byte before any other is "Nothing
  // received." and nothing is written. A key (the user chose to stop) ends the file and
  // what arrived is kept; a key before the first byte writes nothing. False when the run
  // takes no more files: a key, or a device that stopped working (the old file stays, and
  // what arrived is kept beside it).
  bool ReceiveFile(const Target& target) {
    console_.WriteLine("Waiting for Pocket Computer. Press a key to stop.");
    MarkDamageBaseline();
    std::optional<uint8_t> first = Next(/*before_first=*/true);
    if (!first || (eof_ && *first == *eof_)) {
      console_.WriteLine("Nothing received.");
      return first.has_value();
    }
    console_.WriteText(Text() << "Receiving file " << target.name << ".");
    // The bytes go to a temporary file beside the name, which replaces it once the file ended;
    // Ctrl-C or an error leaves an existing file as it was.
    ReplacingFile replacement;
    HostFile temporary = replacement.Begin(target.name, SourceSite::current());
    if (target.exists) replacement.KeepRights(temporary, target.existing, SourceSite::current());
    RecordFile file;
    file.Open(std::move(temporary));
    WrittenDots dots(console_, file);
    int64_t bytes = 0, lines = 0;  // as they arrived, whatever the file holds for them
    Ending ending = Ending::kEndOfFile;
    // With a charset, the file holds the codes as text (charset=utf8: UTF-8 characters).
    basic::Decoder decoder(charset_);
    std::string text;
    auto write_text = [&] {
      for (char c : text) file.WriteRecord(static_cast<uint8_t>(c));
      text.clear();
    };
    for (std::optional<uint8_t> byte = first;; byte = Next(/*before_first=*/false)) {
      if (!byte) {
        ending = ending_;
        break;
      }
      if (eof_ && *byte == *eof_) break;  // not written; what follows is the next file's
      if (charset_ == basic::Charset::kNone) {
        file.WriteRecord(*byte);
      } else {
        decoder.Put(*byte, text);
        write_text();
      }
      ++bytes;
      if (*byte == kCr) ++lines;
      if (bytes % kBytesPerDot == 0) dots.Add();
    }
    decoder.Finish(text);
    write_text();
    dots.Show();
    file.Close();
    if (ending == Ending::kLinkLost) {
      console_.WriteLine();
      KeepAside(replacement, target.name, bytes, "the device stopped working");
      return false;
    }
    if (int error = replacement.TryCommit(target.exists ? &target.existing : nullptr)) {
      KeepAside(replacement, target.name, bytes, "it could not replace the file");
      ThrowIoError(error, SourceSite::current());
    }
    console_.WriteLine(Text() << "fertig. " << bytes << " bytes, " << lines << " lines.");
    ReportDamage();
    return ending != Ending::kKey;
  }

  bool AnyDamage() const { return any_damage_; }

 private:
  // The next byte, or none when the file ends without one: a key (taken not), a device that
  // stopped working, or, once bytes came, the idle time without a byte. Damage counted
  // before the first byte (noise on an idle line) is not the file's.
  std::optional<uint8_t> Next(bool before_first) {
    Duration since = hardware_.Now();
    for (;;) {
      if (std::optional<uint8_t> byte = driver_.ComTake(port_index_)) return byte;
      if (before_first) MarkDamageBaseline();
      hardware_.ComLineStatus(port_index_);  // serves the port and looks at its device
      if (hardware_.LinkLost()) {
        ending_ = Ending::kLinkLost;
        return std::nullopt;
      }
      if (console_.KeyWaiting()) {
        ending_ = Ending::kKey;
        return std::nullopt;
      }
      if (!before_first && idle_ > Duration(0) && hardware_.Now() - since >= idle_) {
        ending_ = Ending::kIdle;
        return std::nullopt;
      }
      // Bytes gather in the ring meanwhile; one look every few milliseconds takes them all.
      console_.WaitForKey(kRest);
    }
  }

  void MarkDamageBaseline() {
    baseline_ = {hardware_.DamageCounts(port_index_), driver_.Dropped(port_index_)};
  }

  void ReportDamage() {
    Damage damage{hardware_.DamageCounts(port_index_) - baseline_.line,
                  driver_.Dropped(port_index_) - baseline_.dropped};
    if (damage.Bytes() == 0) return;
    console_.WriteLine(Text() << damage.Bytes() << " bytes arrived damaged (framing "
                              << damage.line.framing << ", parity " << damage.line.parity
                              << ", overrun " << damage.line.overrun + damage.dropped
                              << "): check the speed and the cable.");
    any_damage_ = true;
  }

  // Received bytes are never thrown away: what could not take the name's place stays
  // beside it, and standard error says where.
  void KeepAside(ReplacingFile& replacement, const std::string& name, int64_t bytes,
                 std::string_view why) {
    std::string kept = replacement.KeepAside(".received");
    std::string said =
        (Text() << name << ": " << why << "; the " << bytes << " bytes received ").str();
    SayOnStandardError(kept.empty() ? said + "could not be kept" : said + "are in " + kept);
  }

  Console& console_;
  PcHardware& hardware_;
  ComDriver& driver_;
  int port_index_;
  std::optional<uint8_t> eof_;
  basic::Charset charset_;
  Duration idle_;
  Damage baseline_;
  Ending ending_ = Ending::kEndOfFile;
  bool any_damage_ = false;
};

// What stands at the name now, looked at as it is: a read-only file (also one without any
// write permission bit, for root too) or something that is no plain file is never replaced;
// a folder that takes no new file, or a name the host does not take, stops the run before
// the pocket computer sends anything.
Target CheckTarget(const std::string& name) {
  Target target;
  target.name = name;
  target.exists = StatusOf(name, &target.existing);
  if (target.exists) {
    HostFile probe;
    if (!target.existing.regular || target.existing.read_only ||
        probe.TryOpen(name, FileAccess::kReadWrite) != 0)
      ThrowRunError(kErrAccessDenied);
  }
  if (int error = CheckCanCreate(name)) ThrowIoError(error, SourceSite::current());
  return target;
}

}  // namespace

int RunEmpfang(Tool& tool, PcHardware& hardware) {
  Console& console = tool.console;
  CableStart start(hardware);
  console.ClearScreen();
  std::optional<std::vector<std::string>> names = FileNames(tool, kTexts);
  if (!names) return 0;  // an empty name ends the run
  start.OpenPort(console);
  // Every name is checked and asked about before the first byte is waited for: nothing
  // serves the port while a question waits.
  OverwriteAnswer answer;
  std::vector<Target> targets;
  for (const std::string& name : *names) {
    Target target = CheckTarget(name);
    if (AskOverwrite(console, name, kQuestion, answer, target.exists) == OverwriteDecision::kGoOn)
      targets.push_back(std::move(target));
  }
  Receiver receiver(console, hardware, start.driver, start.port_index, start.settings);
  receiver.ForgetEarlierBytes();
  for (const Target& target : targets)
    if (!receiver.ReceiveFile(target)) break;
  return receiver.AnyDamage() || hardware.LinkLost() ? 1 : 0;
}

}  // namespace pc::empfang
