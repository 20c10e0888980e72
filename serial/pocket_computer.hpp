#pragma once
// A simulated PC-1360 at the far end of the cable, for tests and benchmarks. It shows on the
// PC's status lines what the pocket computer shows, with the character time of the set
// speed: ready means CTS and DCD on.
#include <string>

#include "serial/scripted_line.hpp"

namespace pc::serial {

enum class PocketMode {
  kWaitingForLine,  // INPUT #1: ready until a CR arrives, then not ready
  kLoadingProgram,  // ready; busy for a while after each CR while it stores the line; a
                    // Ctrl-Z ends the load
  kNeverReady,      // no pocket computer, or the wrong port
  kDeaf,            // ready, but its receive wire is broken: it never sees a byte
};

class PocketComputer final : public ScriptedLine {
 public:
  PocketComputer(ManualClock& clock, PocketMode mode);
  PocketComputer(const Clock& clock, std::function<void(Duration)> rest, PocketMode mode);

  // How long it stays busy after each CR while loading a program.
  void SetStoreTime(Duration store_time) { store_time_ = store_time; }
  // After this many received bytes it stops showing ready (it hangs); negative: never.
  void StallAfter(long bytes) { stall_after_ = bytes; }

  const std::string& Received() const { return received_; }
  bool Ready();

 protected:
  ModemLines LinesNow() override;
  void OnArrived(uint8_t byte, Duration at) override;
  Duration NextChange() override;

 private:
  PocketMode mode_;
  Duration store_time_{0};
  Duration busy_until_{0};
  bool finished_ = false;
  long stall_after_ = -1;
  std::string received_;
};

}  // namespace pc::serial
