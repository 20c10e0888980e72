// empfang's main flow: what a received file's damage is and how a failure becomes its exit
// code; the Receiver, which checks every name first, then receives file after file (the
// wait for the first byte, the bytes into a temporary file, the end by Ctrl-Z, idle time or a
// key) and keeps what arrived beside a name it cannot replace; how a name is looked at before
// anything is received; and RunEmpfang, which joins them.
#include "receiver/empfang.hpp"

#include <algorithm>
#include <deque>
#include <optional>

#include "base/bytes.hpp"
#include "base/run_error.hpp"
#include "base/stop_signals.hpp"
#include "basic/charset.hpp"
#include "basic/pc1360.hpp"
#include "cable/cable_start.hpp"
#include "common/file_args.hpp"
#include "common/messages.hpp"
#include "common/output_name.hpp"
#include "common/record_file.hpp"
#include "common/replacing_file.hpp"
#include "common/shown_text.hpp"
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

// Which of the received bytes a file holds whole, for a file that a failure cut short: as
// many as its bytes where they are written as they came; with a charset, those whose text
// (decoded, none held back) lies within the file's bytes. For that, the file's length after
// each such byte is marked, and only the marks that the bytes not yet given to the host can
// still cut are kept: a block's worth at most.
class HeldBytes {
 public:
  explicit HeldBytes(bool as_text) : as_text_(as_text) {}

  // Never blocks. received bytes are whole in the file's first file_bytes; of those,
  // handed_on have been given to the host.
  void Mark(int64_t file_bytes, int64_t received, int64_t handed_on) {
    if (!as_text_) return;
    marks_.push_back({file_bytes, received});
    while (marks_.size() > 1 && marks_[1].file_bytes <= handed_on) marks_.pop_front();
  }
  // Never blocks. How many of the received bytes a file of file_size bytes holds whole.
  int64_t In(int64_t file_size, int64_t received) const {
    if (!as_text_) return std::min(file_size, received);
    int64_t held = 0;
    for (const Point& point : marks_)
      if (point.file_bytes <= file_size) held = point.received;
    return held;
  }

 private:
  struct Point {
    int64_t file_bytes, received;
  };
  bool as_text_;
  std::deque<Point> marks_ = {{0, 0}};
};

// The run-time error code of a failure, or 0 for a failure that is none (a stop).
int RunErrorCodeOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const RunError& error) {
    return error.code;
  } catch (...) {
    return 0;
  }
}

// A name to receive into, checked and answered for before the first byte is waited for.
struct Target {
  std::string name;
  bool exists = false;
  FileStatus existing;  // what stood there when it was looked at
};

class Receiver {
 public:
  Receiver(Console& console, PcHardware& hardware, ComDriver& driver, int port_index,
           const Settings& settings, const basic::Machine& machine)
      : machine_(machine),
        console_(console),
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
  // what arrived is kept beside it). Whatever else ends a file (a stop, a write that fails, a
  // name that cannot be replaced) keeps what arrived beside the name too, said on standard
  // error, and ends the run.
  bool ReceiveFile(const Target& target) {
    console_.WriteLine("Waiting for Pocket Computer. Press a key to stop.");
    MarkDamageBaseline();
    std::optional<uint8_t> first = Next(/*before_first=*/true);
    if (!first || (eof_ && *first == *eof_)) {
      console_.WriteLine("Nothing received.");
      return first.has_value();
    }
    console_.WriteText(Text() << "Receiving file " << ShownText(target.name) << ".");
    // The bytes go to a temporary file beside the name, which replaces it once the file ended;
    // until then the name stays as it was, and no failure removes what arrived.
    ReplacingFile replacement;
    HostFile temporary = replacement.Begin(target.name, SourceSite::current());
    replacement.KeepOnFailure();
    // A host that refuses the old file's rights (another owner's file) keeps the new one from
    // replacing it, not from holding what arrives.
    const int rights_error =
        target.exists ? replacement.TryKeepRights(temporary, target.existing) : 0;
    Counts counts;
    HeldBytes held(charset_ != basic::Charset::kNone);
    Ending ending = Ending::kEndOfFile;
    std::exception_ptr failure;
    bool write_failed = false;
    {
      RecordFile file;
      file.Open(std::move(temporary));
      try {
        ending = ReceiveInto(file, *first, counts, held);
        file.Close();
      } catch (...) {
        // A stop, or a write that failed, ends the file here. Leaving this block writes what
        // the file still holds, as far as the disk takes it.
        failure = std::current_exception();
        write_failed = file.WriteFailed();
      }
    }
    if (failure) {
      const std::string why = !write_failed ? "the run was stopped"
                              : RunErrorCodeOf(failure) == kErrDiskFull
                                  ? "the disk is full"
                                  : "the file could not be written";
      // What the file holds, as it lies on the disk: the bytes after it were lost.
      const int64_t file_bytes = WrittenBytes(replacement);
      KeepAside(replacement, target.name, counts.bytes, why,
                CutShort{held.In(file_bytes, counts.bytes), file_bytes, write_failed});
      std::rethrow_exception(failure);
    }
    if (ending == Ending::kLinkLost) {
      console_.WriteLine();
      KeepAside(replacement, target.name, counts.bytes, "the device stopped working");
      return false;
    }
    if (rights_error) {
      KeepAside(replacement, target.name, counts.bytes,
                "the old file's rights could not be given to the new one");
      ThrowIoError(rights_error, SourceSite::current());
    }
    if (int error = replacement.TryCommit(target.exists ? &target.existing : nullptr)) {
      KeepAside(replacement, target.name, counts.bytes,
                target.exists ? "it changed meanwhile or could not be replaced"
                              : "another file took its name meanwhile, or it could not be made");
      ThrowIoError(error, SourceSite::current());
    }
    console_.WriteLine(Text() << "fertig. " << Counted(counts.bytes, "byte") << ", "
                              << Counted(counts.lines, "line") << ".");
    if (std::string note = replacement.TakeNote(); !note.empty()) SayOnStandardError(note);
    ReportDamage();
    return ending != Ending::kKey;
  }

  bool AnyDamage() const { return any_damage_; }

 private:
  struct Counts {
    int64_t bytes = 0, lines = 0;  // as they arrived, whatever the file holds for them
  };

  // The bytes of one file from the first on, into file, up to the end of the file: how it
  // ended. A stop or a write that fails throws, with counts as far as the bytes came and held
  // marking which of them the file's bytes hold.
  Ending ReceiveInto(RecordFile& file, uint8_t first, Counts& counts, HeldBytes& held) {
    WrittenDots dots(console_, file);
    // With a charset, the file holds the codes as text (charset=utf8: UTF-8 characters).
    basic::Decoder decoder(charset_, machine_);
    std::string text;
    auto write_text = [&] {
      for (char c : text) file.WriteRecord(static_cast<uint8_t>(c));
      text.clear();
    };
    Ending ending = Ending::kEndOfFile;
    for (std::optional<uint8_t> byte = first;; byte = Next(/*before_first=*/false)) {
      if (!byte) {
        ending = ending_;
        break;
      }
      if (eof_ && *byte == *eof_) break;  // not written; what follows is the next file's
      ++counts.bytes;
      if (*byte == kCr) ++counts.lines;
      if (charset_ == basic::Charset::kNone) {
        file.WriteRecord(*byte);
      } else {
        decoder.Put(*byte, text);
        write_text();
        // A "[" held back is no text yet: the marks stand only where every byte so far is.
        if (decoder.HoldsNothing())
          held.Mark(file.FileLength(), counts.bytes, file.FileLength() - file.PendingWrites());
      }
      if (counts.bytes % kBytesPerDot == 0) dots.Add();
    }
    decoder.Finish(text);
    write_text();
    dots.Show();
    return ending;
  }

  // The next byte, or none when the file ends without one: a key (taken not), a device that
  // stopped working, or, once bytes came, the idle time without a byte. Damage counted
  // before the first byte (noise on an idle line) is not the file's.
  std::optional<uint8_t> Next(bool before_first) {
    Duration since = hardware_.Now();
    unsigned continues = ContinuedCount();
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
      if (!before_first && idle_ > Duration(0)) {
        // The time the program was stopped (Ctrl-Z, then fg) is no idle time: it counts
        // afresh from the continue. The clock is read first, so that a stop between the two
        // looks is seen in the count.
        Duration now = hardware_.Now();
        if (unsigned count = ContinuedCount(); count != continues) {
          continues = count;
          since = now;
        } else if (now - since >= idle_) {
          // What came meanwhile (while the program was stopped, say) is taken first: the port
          // is looked at once more, after the clock was.
          hardware_.ComLineStatus(port_index_);
          if (std::optional<uint8_t> byte = driver_.ComTake(port_index_)) return byte;
          ending_ = Ending::kIdle;
          return std::nullopt;
        }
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

  // What a file cut short holds: how many of the bytes received (with a charset, as their
  // text of file_bytes bytes), and whether the rest could not be written or was not.
  struct CutShort {
    int64_t held = 0;
    int64_t file_bytes = 0;
    bool write_failed = false;
  };

  // Received bytes are never thrown away: what could not take the name's place stays
  // beside it (or, where no name can be made for it, where it is), and standard error says
  // where, once the run's screen line has ended, and how much of what arrived it holds.
  void KeepAside(ReplacingFile& replacement, const std::string& name, int64_t bytes,
                 std::string_view why, std::optional<CutShort> cut = std::nullopt) const {
    const std::string kept = ShownText(replacement.KeepAside(".received"));
    Text said;
    said << ShownText(name) << ": " << why << "; ";
    if (!cut || cut->held >= bytes) {
      said << "the " << Counted(bytes, "byte") << " received " << (bytes == 1 ? "is" : "are")
           << " in " << kept;
    } else {
      const int64_t rest_bytes = bytes - cut->held;
      const std::string rest = cut->write_failed ? " could not be written"
                               : rest_bytes == 1 ? " was not written"
                                                 : " were not written";
      if (cut->file_bytes == 0) {
        said << kept << " is empty: none of the " << Counted(bytes, "byte") << " received"
             << (cut->write_failed ? " could be written" : " was written");
      } else {
        said << kept << " holds " << (charset_ == basic::Charset::kNone ? "" : "the text of ")
             << "the first " << cut->held << " of the " << Counted(bytes, "byte") << " received";
        if (charset_ != basic::Charset::kNone)
          said << " (" << Counted(cut->file_bytes, "byte") << ")";
        said << "; the other " << rest_bytes << rest;
      }
    }
    SayWhenTheRunEnds(said.str());
  }

  // How many bytes the file that holds the received ones has.
  static int64_t WrittenBytes(const ReplacingFile& replacement) {
    FileStatus status;
    return StatusOf(replacement.TemporaryName(), &status) ? status.size : 0;
  }

  const basic::Machine& machine_;  // whose codes a charset writes as text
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
  CableStart start(hardware, SettingUser::kEmpfang);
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
  Receiver receiver(console, hardware, start.driver, start.port_index, start.settings,
                    basic::Pc1360());
  receiver.ForgetEarlierBytes();
  for (const Target& target : targets)
    if (!receiver.ReceiveFile(target)) break;
  return receiver.AnyDamage() || hardware.LinkLost() ? 1 : 0;
}

}  // namespace pc::empfang
