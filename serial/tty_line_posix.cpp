#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if __has_include(<linux/serial.h>)
#include <linux/serial.h>
#define PC_HAVE_ICOUNT 1
#endif

#include "common/stop_signals.hpp"
#include "serial/tty_line.hpp"
#include "serial/uart_registers.hpp"

namespace pc::serial {
namespace {

struct SpeedEntry {
  int baud;
  speed_t code;
};

constexpr SpeedEntry kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},   {134, B134},     {150, B150},
    {200, B200},     {300, B300},       {600, B600},   {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600}, {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200},
};

// The standard speed nearest to what the divisor gives.
speed_t SpeedFor(uint16_t divisor) {
  double baud = 115200.0 / (divisor == 0 ? 65536 : divisor);
  speed_t best = B9600;
  double best_distance = 1e12;
  for (const SpeedEntry& entry : kSpeeds) {
    double distance = std::abs(entry.baud - baud);
    if (distance < best_distance) {
      best_distance = distance;
      best = entry.code;
    }
  }
  return best;
}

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

// The device driver's counts of line errors and modem line changes.
struct Counters {
  long overrun = 0, parity = 0, framing = 0, line_break = 0;
  long cts = 0, dsr = 0, ring = 0, dcd = 0;
};

// false where the driver keeps none (a pseudo-terminal, some USB adapters) or the host has no
// such request.
bool ReadCounters(int fd, Counters* counts) {
#ifdef PC_HAVE_ICOUNT
  serial_icounter_struct icount{};
  if (::ioctl(fd, TIOCGICOUNT, &icount) != 0) return false;
  *counts = {icount.overrun + icount.buf_overrun,
             icount.parity,
             icount.frame,
             icount.brk,
             icount.cts,
             icount.dsr,
             icount.rng,
             icount.dcd};
  return true;
#else
  (void)fd;
  (void)counts;
  return false;
#endif
}

// An error that means the device is gone (unplugged, the far end of a pseudo-terminal closed).
bool DeviceGone(int error) {
  return error == EIO || error == ENXIO || error == ENODEV;
}

void Say(const std::string& text) {
  std::string line = text + "\n";
  ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

// Sets the device's settings at once, again when a signal interrupts it; 0 or the error.
int SetSettingsNow(int fd, const termios& settings) {
  for (;;) {
    if (::tcsetattr(fd, TCSANOW, &settings) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

void SleepFor(std::chrono::microseconds duration) {
  timespec wait{static_cast<time_t>(duration.count() / 1000000),
                static_cast<long>(duration.count() % 1000000) * 1000};
  ::nanosleep(&wait, nullptr);
}

}  // namespace

struct TtyLine::Device {
  int fd = -1;
  bool attempted = false;
  bool modem_lines = true;
  bool failed = false;  // stopped working: absent hardware from then on
  termios original{};
  int original_modem_bits = 0;
  bool outstanding = false;  // bytes written that may not have left yet
  bool pending = false;      // a byte the device had no room for yet
  uint8_t pending_byte = 0;
  std::chrono::steady_clock::time_point last_send{};
  std::chrono::nanoseconds char_time{CharacterTime(12, 3)};
  std::chrono::steady_clock::time_point last_read{};
  uint8_t buffer[4096];
  size_t next = 0;
  size_t end = 0;
  uint64_t calls = 0;
  bool counters = false;
  Counters counts;
  std::chrono::steady_clock::time_point last_counter_check{};
};

TtyLine::TtyLine(std::string port_name, std::string device_path)
    : port_name_(std::move(port_name)),
      device_path_(std::move(device_path)),
      device_(std::make_unique<Device>()) {}

TtyLine::~TtyLine() {
  Release();
}

bool TtyLine::HasModemLines() const {
  return device_->modem_lines;
}
uint64_t TtyLine::SystemCalls() const {
  return device_->calls;
}

void TtyLine::NoteFailure(int error) {
  Device& d = *device_;
  if (d.failed || !DeviceGone(error)) return;
  d.failed = true;
  d.pending = false;
  Say(port_name_ + ": " + device_path_ + " stopped working: " + std::strerror(error));
}

bool TtyLine::Working() {
  return !device_->failed;
}

bool TtyLine::Attach() {
  Device& d = *device_;
  if (d.attempted) return d.fd >= 0;
  d.attempted = true;
  int fd = ::open(device_path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Say(port_name_ + ": cannot open " + device_path_ + ": " + std::strerror(errno));
    return false;
  }
  if (::tcgetattr(fd, &d.original) != 0) {
    Say(port_name_ + ": cannot open " + device_path_ + ": " + std::strerror(errno));
    ::close(fd);
    return false;
  }
  d.fd = fd;
  if (::ioctl(fd, TIOCMGET, &d.original_modem_bits) != 0) {
    d.modem_lines = false;
    Say(port_name_ + ": " + device_path_ + " has no modem lines; CTS and DCD are taken as on");
  }
  d.counters = ReadCounters(fd, &d.counts);
  termios raw = d.original;
  ::cfmakeraw(&raw);
  raw.c_cflag |= CREAD | CLOCAL;
  raw.c_cflag &= static_cast<tcflag_t>(~CRTSCTS);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (int error = SetSettingsNow(fd, raw)) NoteFailure(error);
  return true;
}

void TtyLine::DrainBounded() {
  Device& d = *device_;
  auto start = std::chrono::steady_clock::now();
  auto last_progress = start;
  int last_queued = -1;
  for (;;) {
    auto now = std::chrono::steady_clock::now();
    if (d.pending) WritePending();
    int queued = 0;
    if (::ioctl(d.fd, TIOCOUTQ, &queued) != 0) queued = 0;
    if (queued == 0 && !d.pending) return;
    if (queued != last_queued) {
      last_queued = queued;
      last_progress = now;
    }
    if (now - last_progress > kDrainStall || now - start > kDrainLongest) {
      // What cannot leave is dropped, so that it does not go out later in other settings.
      ::tcflush(d.fd, TCOFLUSH);
      d.pending = false;
      return;
    }
    SleepFor(std::chrono::microseconds(2000));  // signals end the sleep early; no matter
  }
}

void TtyLine::Configure(uint16_t divisor, uint8_t line_control) {
  Device& d = *device_;
  if (d.fd < 0 || d.failed) return;
  termios settings{};
  if (::tcgetattr(d.fd, &settings) != 0) return NoteFailure(errno);
  speed_t speed = SpeedFor(divisor);
  ::cfsetispeed(&settings, speed);
  ::cfsetospeed(&settings, speed);
  static constexpr tcflag_t kSizes[4] = {CS5, CS6, CS7, CS8};
  settings.c_cflag &= static_cast<tcflag_t>(~(CSIZE | CSTOPB | PARENB | PARODD));
  settings.c_cflag |= kSizes[line_control & uart::kLcrWordLength];
  if (line_control & uart::kLcrStopBits) settings.c_cflag |= CSTOPB;
  if (line_control & uart::kLcrParity) {
    settings.c_cflag |= PARENB;
    if (!(line_control & uart::kLcrEvenParity)) settings.c_cflag |= PARODD;
  }
  // Bytes still queued go out in the format they were sent in.
  DrainBounded();
  if (int error = SetSettingsNow(d.fd, settings)) NoteFailure(error);
  if (d.modem_lines) ::ioctl(d.fd, (line_control & uart::kLcrBreak) ? TIOCSBRK : TIOCCBRK);
  d.char_time = CharacterTime(divisor, line_control);
}

void TtyLine::SetModemControl(bool dtr, bool rts) {
  Device& d = *device_;
  if (d.fd < 0 || d.failed || !d.modem_lines) return;
  int bits = TIOCM_DTR;
  if (::ioctl(d.fd, dtr ? TIOCMBIS : TIOCMBIC, &bits) != 0) return NoteFailure(errno);
  bits = TIOCM_RTS;
  if (::ioctl(d.fd, rts ? TIOCMBIS : TIOCMBIC, &bits) != 0) NoteFailure(errno);
}

// Hands the pending byte to the device if it has room now; never waits.
void TtyLine::WritePending() {
  Device& d = *device_;
  for (;;) {
    ++d.calls;
    ssize_t put = ::write(d.fd, &d.pending_byte, 1);
    if (put == 1) {
      d.pending = false;
      d.outstanding = true;
      d.last_send = std::chrono::steady_clock::now();
      return;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN) NoteFailure(errno);
    return;
  }
}

void TtyLine::Send(uint8_t byte) {
  Device& d = *device_;
  if (d.fd < 0 || d.failed) return;
  // A byte the device has no room for waits here, as in a UART's holding register, so that
  // no call blocks: the status shows the transmitter busy, and a key can end the wait.
  d.pending = true;
  d.pending_byte = byte;
  WritePending();
}

TransmitterState TtyLine::Transmitter() {
  Device& d = *device_;
  if (d.fd < 0 || d.failed) return {};
  if (d.pending) {
    WritePending();
    if (d.pending) return {.holding_empty = false, .all_sent = false};
  }
  if (!d.outstanding) return {};
  int queued = 0;
  ++d.calls;
  if (::ioctl(d.fd, TIOCOUTQ, &queued) != 0) {
    NoteFailure(errno);
    queued = 0;
  }
  if (queued == 0) {
    // The driver's queue is empty; the last character may still be in the UART's shift
    // register for up to one character time.
    if (std::chrono::steady_clock::now() - d.last_send < d.char_time && d.modem_lines)
      return {.holding_empty = true, .all_sent = false};
    d.outstanding = false;
    return {};
  }
  return {.holding_empty = false, .all_sent = false};
}

bool TtyLine::Receive(uint8_t* byte) {
  Device& d = *device_;
  if (d.fd < 0 || d.failed) return false;
  if (d.next == d.end) {
    auto now = std::chrono::steady_clock::now();
    // While a byte goes out, the status query asks the output queue instead; the input
    // waits in the driver, at most a little longer.
    auto interval = d.outstanding ? kReadIntervalWhileSending : kReadInterval;
    if (now - d.last_read < interval) return false;
    d.last_read = now;
    ++d.calls;
    ssize_t got = ::read(d.fd, d.buffer, sizeof d.buffer);
    if (got < 0 && errno != EAGAIN && errno != EINTR) NoteFailure(errno);
    if (got <= 0) return false;
    d.next = 0;
    d.end = static_cast<size_t>(got);
  }
  *byte = d.buffer[d.next++];
  return true;
}

LineEvents TtyLine::TakeEvents() {
  Device& d = *device_;
  if (d.fd < 0 || d.failed || !d.counters) return {};
  auto now = std::chrono::steady_clock::now();
  if (now - d.last_counter_check < kCounterInterval) return {};
  d.last_counter_check = now;
  Counters counts;
  ++d.calls;
  if (!ReadCounters(d.fd, &counts)) return {};
  LineEvents events{.overrun = counts.overrun != d.counts.overrun,
                    .parity = counts.parity != d.counts.parity,
                    .framing = counts.framing != d.counts.framing,
                    .line_break = counts.line_break != d.counts.line_break,
                    .cts_changed = counts.cts != d.counts.cts,
                    .dsr_changed = counts.dsr != d.counts.dsr,
                    .ri_trailing_edge = counts.ring != d.counts.ring,
                    .dcd_changed = counts.dcd != d.counts.dcd};
  d.counts = counts;
  return events;
}

ModemLines TtyLine::GetModemLines() {
  Device& d = *device_;
  if (d.fd < 0 || d.failed || !d.modem_lines)
    return {.cts = true, .dsr = false, .ri = false, .dcd = true};
  int bits = 0;
  ++d.calls;
  if (::ioctl(d.fd, TIOCMGET, &bits) != 0) NoteFailure(errno);
  return {.cts = (bits & TIOCM_CTS) != 0,
          .dsr = (bits & TIOCM_DSR) != 0,
          .ri = (bits & TIOCM_RI) != 0,
          .dcd = (bits & TIOCM_CD) != 0};
}

std::chrono::microseconds TtyLine::SuggestedWait() {
  Device& d = *device_;
  if (d.fd >= 0 && !d.failed && d.outstanding && !d.pending) {
    auto since = std::chrono::steady_clock::now() - d.last_send;
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(d.char_time - since);
    return left.count() < 100 ? std::chrono::microseconds(100) : left;
  }
  return kIdleWait;
}

void TtyLine::Rest(std::chrono::microseconds longest) {
  Device& d = *device_;
  if (d.fd < 0) return;
  if (d.failed) return SleepFor(longest);
  // Wakes for input, and for room when a byte waits for it.
  pollfd device{d.fd, static_cast<short>(POLLIN | (d.pending ? POLLOUT : 0)), 0};
  ++d.calls;
  if (::poll(&device, 1, static_cast<int>((longest.count() + 999) / 1000)) <= 0) return;
  if (device.revents & (POLLHUP | POLLERR)) {
    // The far end hung up: a read tells why.
    uint8_t byte;
    ssize_t got = ::read(d.fd, &byte, 1);
    NoteFailure(got < 0 ? errno : EIO);
    return;
  }
  // Input that woke the rest is read at the next look, however soon that comes.
  if (device.revents & POLLIN) d.last_read = {};
}

void TtyLine::Release() {
  Device& d = *device_;
  if (d.fd < 0) return;
  if (!d.failed) {
    DrainBounded();  // the last bytes leave at their own speed
    int error = SetSettingsNow(d.fd, d.original);
    if (error == 0 && d.modem_lines && ::ioctl(d.fd, TIOCMSET, &d.original_modem_bits) != 0)
      error = errno;
    if (error != 0)
      Say(port_name_ + ": cannot give " + device_path_ +
          " its settings back: " + std::strerror(error));
  }
  ::close(d.fd);
  d.fd = -1;
}

std::string DevicePathFor(int port_index) {
  const char* name = port_index == 0 ? "COM1" : "COM2";
  const char* mapped = std::getenv(name);
  if (mapped && *mapped) return mapped;
  return port_index == 0 ? "/dev/ttyS0" : "/dev/ttyS1";
}

}  // namespace pc::serial
