// The host's serial device behind a virtual UART, in the order of a run: its limits and the
// speed a divisor gives; taking the device (Attach) and giving it back with a bounded drain
// (DrainBounded, Release); its settings (Configure, SetModemControl); sending through one held
// byte; receiving in blocks; the line's events, damage counts and modem lines; and the waits
// on the device between looks. Every failed device call goes to NoteFailure, which tells
// whether the device is gone.
#include "serial/host/host_line.hpp"

#include <cmath>
#include <cstdlib>

#include "common/messages.hpp"
#include "common/shown_text.hpp"
#include "serial/pc/uart_registers.hpp"

namespace pc::serial {
namespace {

// Received data is read in blocks, and the device is asked for more at most this often.
constexpr std::chrono::microseconds kReadInterval{1000};
constexpr std::chrono::microseconds kReadIntervalWhileSending{10000};
constexpr std::chrono::microseconds kIdleWait{5000};
// The driver's counters are asked at most this often.
constexpr std::chrono::microseconds kCounterInterval{10000};
// Giving the device back waits for queued bytes to leave, but not for a queue that stops
// shrinking (flow control holds it, nobody reads the far end), and not for ever.
constexpr std::chrono::milliseconds kDrainStall{100};
constexpr std::chrono::milliseconds kDrainLongest{2000};

constexpr int kStandardSpeeds[] = {50,   75,   110,  134,  150,   200,   300,   600,   1200,
                                   1800, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// The standard speed nearest to what the divisor of the 1.8432 MHz clock gives.
int SpeedFor(uint16_t divisor) {
  double baud = 115200.0 / (divisor == 0 ? 65536 : divisor);
  int best = 9600;
  double best_distance = 1e12;
  for (int speed : kStandardSpeeds) {
    double distance = std::abs(speed - baud);
    if (distance < best_distance) {
      best_distance = distance;
      best = speed;
    }
  }
  return best;
}

}  // namespace

struct HostLine::State {
  bool attempted = false;
  bool failed = false;     // stopped working: absent hardware from then on
  bool in_device = false;  // bytes handed to the device that may not have left yet
  bool holding = false;    // a byte the device had no room for yet, held as in THR
  uint8_t held_byte = 0;
  Duration last_send{};
  std::chrono::nanoseconds char_time{CharacterTime(12, 3)};
  Duration last_read{};
  // Received bytes reach the UART no faster than the line brings them, one character time
  // apart, as on a PC whose UART takes them from the wire: a block the device had gathered
  // meanwhile must not flood the receive ring at once.
  Duration next_arrival{};
  uint8_t buffer[4096];
  size_t next = 0;
  size_t end = 0;
  uint64_t calls = 0;
  bool counters = false;
  DeviceCounts counts;
  DeviceCounts counts_at_attach;
  Duration last_counter_check{};
};

HostLine::HostLine(std::string port_name, std::string device_path, const Clock& clock)
    : clock_(clock),
      port_name_(std::move(port_name)),
      device_path_(std::move(device_path)),
      state_(std::make_unique<State>()) {}

HostLine::~HostLine() {
  Release();
}

bool HostLine::HasModemLines() const {
  return device_.HasModemLines();
}
uint64_t HostLine::SystemCalls() const {
  return state_->calls;
}

bool HostLine::DeviceWorking() const {
  return device_.IsOpen() && !state_->failed;
}

void HostLine::NoteFailure(int error) {
  State& s = *state_;
  if (s.failed || !device_.IsGone(error)) return;
  s.failed = true;
  s.holding = false;
  SayOnStandardError(port_name_ + ": " + ShownText(device_path_) +
                     " stopped working: " + SerialDevice::ErrorText(error));
}

bool HostLine::Working() {
  // Bytes read before the failure was noticed still reach the UART (Receive gives them at
  // once then): received bytes are never thrown away.
  return !state_->failed || state_->next < state_->end;
}

bool HostLine::Attach() {
  State& s = *state_;
  if (s.attempted) return device_.IsOpen();
  s.attempted = true;
  if (int error = device_.Open(device_path_)) {
    device_.Close();
    SayOnStandardError(SerialDevice::IsBusy(error)
                           ? port_name_ + ": " + ShownText(device_path_) +
                                 " is in use by another program"
                           : port_name_ + ": cannot open " + ShownText(device_path_) + ": " +
                                 SerialDevice::ErrorText(error));
    return false;
  }
  if (!device_.HasModemLines())
    SayOnStandardError(port_name_ + ": " + ShownText(device_path_) +
                       " has no modem lines; CTS and DCD are taken as on");
  s.counters = device_.ReadCounts(&s.counts) == 0;
  s.counts_at_attach = s.counts;
  return true;
}

void HostLine::DrainBounded() {
  State& s = *state_;
  // Real time, as the rests between the looks are: the bound holds whatever clock the
  // program's waits are measured on.
  const Clock& real_time = HostSteadyClock();
  Duration start = real_time.Now();
  Duration last_progress = start;
  long last_queued = -1;
  for (;;) {
    Duration now = real_time.Now();
    if (s.holding) HandOverHeldByte();
    if (s.failed) return;
    long queued = device_.QueuedOutput();
    if (queued < 0) {
      NoteFailure(static_cast<int>(-queued));
      if (s.failed) return;
      queued = 0;
    }
    if (queued == 0 && !s.holding) return;
    if (queued != last_queued) {
      last_queued = queued;
      last_progress = now;
    }
    if (now - last_progress > kDrainStall || now - start > kDrainLongest) {
      // What cannot leave is dropped, so that it does not go out later in other settings.
      device_.DropQueuedOutput();
      s.holding = false;
      return;
    }
    SleepIgnoringStops(std::chrono::microseconds(2000));
  }
}

void HostLine::Configure(uint16_t divisor, uint8_t line_control) {
  State& s = *state_;
  if (!DeviceWorking()) return;
  DeviceFormat format{
      .baud = SpeedFor(divisor),
      .data_bits = 5 + (line_control & uart::kLcrWordLength),
      .two_stop_bits = (line_control & uart::kLcrStopBits) != 0,
      .parity = (line_control & uart::kLcrParity) != 0,
      .even_parity = (line_control & uart::kLcrEvenParity) != 0,
      .line_break = (line_control & uart::kLcrBreak) != 0,
  };
  // Bytes still queued go out in the format they were sent in.
  DrainBounded();
  if (int error = device_.SetFormat(format)) NoteFailure(error);
  s.char_time = CharacterTime(divisor, line_control);
}

void HostLine::SetModemControl(bool dtr, bool rts) {
  if (!DeviceWorking()) return;
  if (int error = device_.SetModemControl(dtr, rts)) NoteFailure(error);
}

// Hands the held byte to the device if it has room now; never waits.
void HostLine::HandOverHeldByte() {
  State& s = *state_;
  ++s.calls;
  long put = device_.WriteByte(s.held_byte);
  if (put == 1) {
    s.holding = false;
    s.in_device = true;
    s.last_send = clock_.Now();
  } else if (put < 0) {
    NoteFailure(static_cast<int>(-put));
  }
}

void HostLine::Send(uint8_t byte) {
  State& s = *state_;
  if (!DeviceWorking()) return;
  // A byte the device has no room for waits here, as in a UART's holding register, so that
  // no call blocks: the status shows the transmitter busy, and a key can end the wait.
  s.holding = true;
  s.held_byte = byte;
  HandOverHeldByte();
}

void HostLine::MoveHeldBytes() {
  if (DeviceWorking() && state_->holding) HandOverHeldByte();
}

TransmitterState HostLine::Transmitter() {
  State& s = *state_;
  if (s.failed) return {.holding_empty = false, .all_sent = false};  // nothing goes out now
  if (!DeviceWorking()) return {};
  if (s.holding) return {.holding_empty = false, .all_sent = false};
  if (!s.in_device) return {};
  ++s.calls;
  long queued = device_.QueuedOutput();
  if (queued < 0) {
    NoteFailure(static_cast<int>(-queued));
    queued = 0;
  }
  if (queued == 0) {
    // The driver's queue is empty; the last character may still be in the UART's shift
    // register for up to one character time.
    if (clock_.Now() - s.last_send < s.char_time && device_.HasModemLines())
      return {.holding_empty = true, .all_sent = false};
    s.in_device = false;
    return {};
  }
  return {.holding_empty = false, .all_sent = false};
}

bool HostLine::Receive(uint8_t* byte) {
  State& s = *state_;
  if (s.failed && s.next < s.end) {  // what was read before the failure, at once
    *byte = s.buffer[s.next++];
    return true;
  }
  if (!DeviceWorking()) return false;
  if (s.next == s.end) {
    auto now = clock_.Now();
    // While a byte goes out, the status query asks the output queue instead; the input
    // waits in the driver, at most a little longer.
    auto interval = s.in_device ? kReadIntervalWhileSending : kReadInterval;
    if (now - s.last_read < interval) return false;
    s.last_read = now;
    ++s.calls;
    long got = device_.Read(s.buffer, sizeof s.buffer);
    if (got < 0) NoteFailure(static_cast<int>(-got));
    if (got <= 0) return false;
    s.next = 0;
    s.end = static_cast<size_t>(got);
    if (s.next_arrival < now) s.next_arrival = now;
  }
  if (clock_.Now() < s.next_arrival) return false;
  s.next_arrival += s.char_time;
  *byte = s.buffer[s.next++];
  return true;
}

LineEvents HostLine::TakeEvents() {
  State& s = *state_;
  if (!DeviceWorking() || !s.counters) return {};
  auto now = clock_.Now();
  if (now - s.last_counter_check < kCounterInterval) return {};
  s.last_counter_check = now;
  DeviceCounts counts;
  ++s.calls;
  // A failed look is the device's failure (on Windows a port that went away may still read
  // 0 bytes without an error, and only this look fails).
  if (int error = device_.ReadCounts(&counts)) {
    NoteFailure(error);
    return {};
  }
  LineEvents events{.overrun = counts.overrun != s.counts.overrun,
                    .parity = counts.parity != s.counts.parity,
                    .framing = counts.framing != s.counts.framing,
                    .line_break = counts.line_break != s.counts.line_break,
                    .cts_changed = counts.cts != s.counts.cts,
                    .dsr_changed = counts.dsr != s.counts.dsr,
                    .ri_trailing_edge = counts.ring != s.counts.ring,
                    .dcd_changed = counts.dcd != s.counts.dcd};
  s.counts = counts;
  return events;
}

LineDamage HostLine::Damage() {
  State& s = *state_;
  if (!device_.IsOpen() || !s.counters) return {};
  DeviceCounts now = s.counts;
  if (!s.failed) {
    ++s.calls;
    if (int error = device_.ReadCounts(&now)) NoteFailure(error);
  }
  return {.framing = now.framing - s.counts_at_attach.framing,
          .parity = now.parity - s.counts_at_attach.parity,
          .overrun = now.overrun - s.counts_at_attach.overrun};
}

ModemLines HostLine::GetModemLines() {
  State& s = *state_;
  ModemLines lines{.cts = true, .dsr = false, .ri = false, .dcd = true};
  if (s.failed) return {};  // nobody is there
  if (!DeviceWorking() || !device_.HasModemLines()) return lines;
  ++s.calls;
  DeviceLines shown;
  if (int error = device_.GetModemLines(&shown)) {
    NoteFailure(error);
    return lines;
  }
  lines = {.cts = shown.cts, .dsr = shown.dsr, .ri = shown.ri, .dcd = shown.dcd};
  return lines;
}

std::chrono::microseconds HostLine::TimeToNextLook() {
  State& s = *state_;
  if (DeviceWorking() && s.next < s.end) {  // a received byte is due at its character's end
    auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(s.next_arrival - clock_.Now());
    if (left < kIdleWait) return left.count() < 1 ? std::chrono::microseconds(1) : left;
  }
  if (DeviceWorking() && s.in_device && !s.holding) {
    auto since = clock_.Now() - s.last_send;
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(s.char_time - since);
    return left.count() < 100 ? std::chrono::microseconds(100) : left;
  }
  return kIdleWait;
}

void HostLine::WaitOnDevice(std::chrono::microseconds longest) {
  State& s = *state_;
  if (!device_.IsOpen()) return;
  if (s.failed) return SleepIgnoringStops(longest);
  ++s.calls;
  // Wakes for input, and for room when a byte waits for it.
  switch (device_.Wait(s.holding, longest)) {
    case SerialDevice::Wake::kHungUp: {
      // The far end hung up: a read tells why.
      uint8_t byte;
      long got = device_.Read(&byte, 1);
      NoteFailure(got < 0 ? static_cast<int>(-got) : device_.HangupError());
      return;
    }
    case SerialDevice::Wake::kReady:
      // Input that woke the rest is read at the next look, however soon that comes.
      s.last_read = {};
      return;
    case SerialDevice::Wake::kTimeOver:
      return;
  }
}

void HostLine::Release() {
  if (!device_.IsOpen()) return;
  if (!state_->failed) {
    DrainBounded();  // the last bytes leave at their own speed
    if (int error = device_.Restore())
      SayOnStandardError(port_name_ + ": cannot give " + ShownText(device_path_) +
                         " its settings back: " + SerialDevice::ErrorText(error));
  }
  device_.Close();
}

std::string DevicePathFor(int port_index) {
  const char* name = port_index == 0 ? "COM1" : "COM2";
  const char* mapped = std::getenv(name);
  std::string path = mapped ? SerialDevice::PathFromEnvironment(mapped) : std::string();
  return path.empty() ? SerialDevice::DefaultPath(port_index) : path;
}

}  // namespace pc::serial
