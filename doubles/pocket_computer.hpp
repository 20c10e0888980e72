#pragma once
// Test double: a simulated PC-1360 at the far end of the cable, for tests and benchmarks. It shows
// on the PC's status lines what the pocket computer shows, with the character time of the set
// speed: ready means CTS and DCD on.
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "basic/machine.hpp"
#include "doubles/manual_clock.hpp"
#include "doubles/scripted_line.hpp"

namespace pc::serial {

enum class PocketMode {
  kWaitingForLine,  // INPUT #1: ready until a CR arrives, then not ready
  kLoadingProgram,  // ready; busy for a while after each CR while it stores the line; a
                    // Ctrl-Z ends the load
  kStoringProgram,  // as kLoadingProgram, and it keeps each line as the machine stores it
                    // (SendListing sends them back)
  kNeverReady,      // no pocket computer, or the wrong port
  kDeaf,            // ready, but its receive wire is broken: it never sees a byte
};

// How a real pocket computer and its cable receive, as users report them: a small receive
// buffer whose ready line drops at a high-water mark and rises at a low one, a cable that
// may have no ready wire, XON/XOFF instead of the ready line, and a USB adapter that shows
// modem line changes late.
struct PocketLink {
  size_t buffer_size = 0;    // 0: no buffer (busy while it stores a line, as kLoadingProgram)
  size_t high_water = 6;     // the ready line drops (or XOFF goes) at this many waiting bytes
  size_t low_water = 2;      // and rises (or XON goes) at this many
  bool ready_wired = true;   // false: CTS and DCD are always on at the PC
  bool dsr = false;          // the pocket computer's ER (pin 14) wired to the PC's DSR: on
  bool dcd_off = false;      // the PC's DCD neither wired to the ready line nor held high
  Duration ready_from{0};    // not ready before this (INPUT #1 typed only then)
  bool xon_xoff = false;     // XOFF and XON instead of the ready line
  Duration report_delay{0};  // the adapter shows modem line changes this much later
};

class PocketComputer final : public ScriptedLine {
 public:
  PocketComputer(ManualClock& clock, PocketMode mode);
  PocketComputer(const Clock& clock, std::function<void(Duration)> rest, PocketMode mode);

  // How long it is busy storing a line after each CR while loading a program; it takes no
  // bytes out of its buffer meanwhile.
  void SetStoreTime(Duration store_time) { store_time_ = store_time; }
  // After this many received bytes it stops showing ready (it hangs); negative: never.
  void StallAfter(long bytes) { stall_after_ = bytes; }
  void SetLink(const PocketLink& link) { link_ = link; }

  // What it took in, in order; bytes that came to a full buffer are lost and counted.
  const std::string& Received() const { return received_; }
  long Lost() const { return lost_; }
  bool Ready();

  // kStoringProgram: the model whose stored form it keeps (the PC-1360 unless set).
  void SetModel(const basic::Machine& machine) { machine_ = &machine; }
  // kStoringProgram: sends back the lines it holds as a listing (ListingOf), then &1A, as
  // SAVE after OPEN does.
  void SendListing();
  // The lines held as the machine would list them: each line's stored bytes made text again
  // (0xFE codes, or the codes of a one-byte model, as their keywords' spellings; 0x1F and two
  // bytes as the number's digits), one blank after the number and after each keyword (and
  // before one that follows a name or a number), a CR after each line. Our assumption of the
  // machine's listing, not its confirmed form.
  static std::string ListingOf(const std::map<uint32_t, std::string>& stored,
                               const basic::Machine& machine);

 protected:
  ModemLines LinesNow() override;
  void OnArrived(uint8_t byte, Duration at) override;
  Duration NextChange() override;

 private:
  // Takes bytes out of the buffer up to now, storing a line at each CR.
  void Process(Duration now);
  // A byte taken in while loading: kStoringProgram keeps each line as the machine stores it.
  void Took(uint8_t byte);
  bool ReadyAt(Duration now);

  PocketMode mode_;
  PocketLink link_;
  Duration store_time_{0};
  Duration busy_until_{0};
  bool finished_ = false;
  long stall_after_ = -1;
  std::string received_;
  long lost_ = 0;
  std::deque<std::pair<uint8_t, Duration>> buffer_;  // bytes waiting, with their arrival
  bool holding_off_ = false;                         // past the high-water mark
  std::vector<std::pair<Duration, bool>> shown_;     // the ready line's changes, for a late adapter
  const basic::Machine* machine_;
  std::string line_;                        // the line coming in, kStoringProgram
  std::map<uint32_t, std::string> stored_;  // its lines by number: their stored bytes
};

}  // namespace pc::serial
