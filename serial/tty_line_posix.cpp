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
// The driver's error counters are asked at most this often.
constexpr std::chrono::microseconds kErrorInterval{10000};

struct ErrorCounts {
  long overrun = 0, parity = 0, framing = 0, line_break = 0;
};

// The device driver's counts of line errors; false where it keeps none (a pseudo-terminal,
// some USB adapters) or the host has no such request.
bool ReadErrorCounts(int fd, ErrorCounts* counts) {
#ifdef PC_HAVE_ICOUNT
  serial_icounter_struct icount{};
  if (::ioctl(fd, TIOCGICOUNT, &icount) != 0) return false;
  *counts = {icount.overrun + icount.buf_overrun, icount.parity, icount.frame, icount.brk};
  return true;
#else
  (void)fd;
  (void)counts;
  return false;
#endif
}

void Say(const std::string& text) {
  std::string line = text + "\n";
  ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

}  // namespace

struct TtyLine::Device {
  int fd = -1;
  bool attempted = false;
  bool modem_lines = true;
  termios original{};
  int original_modem_bits = 0;
  bool outstanding = false;  // bytes written that may not have left yet
  std::chrono::steady_clock::time_point last_send{};
  std::chrono::nanoseconds char_time{CharacterTime(12, 3)};
  std::chrono::steady_clock::time_point last_read{};
  uint8_t buffer[4096];
  size_t next = 0;
  size_t end = 0;
  uint64_t calls = 0;
  bool error_counters = false;
  ErrorCounts errors;
  std::chrono::steady_clock::time_point last_error_check{};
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
  d.error_counters = ReadErrorCounts(fd, &d.errors);
  termios raw = d.original;
  ::cfmakeraw(&raw);
  raw.c_cflag |= CREAD | CLOCAL;
  raw.c_cflag &= static_cast<tcflag_t>(~CRTSCTS);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &raw);
  return true;
}

void TtyLine::Configure(uint16_t divisor, uint8_t line_control) {
  Device& d = *device_;
  if (d.fd < 0) return;
  termios settings{};
  if (::tcgetattr(d.fd, &settings) != 0) return;
  speed_t speed = SpeedFor(divisor);
  ::cfsetispeed(&settings, speed);
  ::cfsetospeed(&settings, speed);
  static constexpr tcflag_t kSizes[4] = {CS5, CS6, CS7, CS8};
  settings.c_cflag &= static_cast<tcflag_t>(~(CSIZE | CSTOPB | PARENB | PARODD));
  settings.c_cflag |= kSizes[line_control & 0x03];
  if (line_control & 0x04) settings.c_cflag |= CSTOPB;
  if (line_control & 0x08) {
    settings.c_cflag |= PARENB;
    if (!(line_control & 0x10)) settings.c_cflag |= PARODD;
  }
  // Bytes still queued go out in the format they were sent in.
  ::tcsetattr(d.fd, TCSADRAIN, &settings);
  if (d.modem_lines) ::ioctl(d.fd, (line_control & 0x40) ? TIOCSBRK : TIOCCBRK);
  d.char_time = CharacterTime(divisor, line_control);
}

void TtyLine::SetModemControl(bool dtr, bool rts) {
  Device& d = *device_;
  if (d.fd < 0 || !d.modem_lines) return;
  int bits = TIOCM_DTR;
  ::ioctl(d.fd, dtr ? TIOCMBIS : TIOCMBIC, &bits);
  bits = TIOCM_RTS;
  ::ioctl(d.fd, rts ? TIOCMBIS : TIOCMBIC, &bits);
}

void TtyLine::Send(uint8_t byte) {
  Device& d = *device_;
  if (d.fd < 0) return;
  ++d.calls;
  for (;;) {
    ssize_t put = ::write(d.fd, &byte, 1);
    if (put == 1) break;
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EAGAIN) {  // the device's queue is full: wait for room
      pollfd room{d.fd, POLLOUT, 0};
      ::poll(&room, 1, 10);
      CheckStop();
      continue;
    }
    return;  // a device that fails takes no byte; the status tells the rest
  }
  d.outstanding = true;
  d.last_send = std::chrono::steady_clock::now();
}

TransmitterState TtyLine::Transmitter() {
  Device& d = *device_;
  if (d.fd < 0 || !d.outstanding) return {};
  int queued = 0;
  ++d.calls;
  if (::ioctl(d.fd, TIOCOUTQ, &queued) != 0) queued = 0;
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
  if (d.fd < 0) return false;
  if (d.next == d.end) {
    auto now = std::chrono::steady_clock::now();
    // While a byte goes out, the status query asks the output queue instead; the input
    // waits in the driver, at most a little longer.
    auto interval = d.outstanding ? kReadIntervalWhileSending : kReadInterval;
    if (now - d.last_read < interval) return false;
    d.last_read = now;
    ++d.calls;
    ssize_t got = ::read(d.fd, d.buffer, sizeof d.buffer);
    if (got <= 0) return false;
    d.next = 0;
    d.end = static_cast<size_t>(got);
  }
  *byte = d.buffer[d.next++];
  return true;
}

LineErrors TtyLine::TakeErrors() {
  Device& d = *device_;
  if (d.fd < 0 || !d.error_counters) return {};
  auto now = std::chrono::steady_clock::now();
  if (now - d.last_error_check < kErrorInterval) return {};
  d.last_error_check = now;
  ErrorCounts counts;
  ++d.calls;
  if (!ReadErrorCounts(d.fd, &counts)) return {};
  LineErrors errors{.overrun = counts.overrun != d.errors.overrun,
                    .parity = counts.parity != d.errors.parity,
                    .framing = counts.framing != d.errors.framing,
                    .line_break = counts.line_break != d.errors.line_break};
  d.errors = counts;
  return errors;
}

ModemLines TtyLine::GetModemLines() {
  Device& d = *device_;
  if (d.fd < 0 || !d.modem_lines) return {.cts = true, .dsr = false, .ri = false, .dcd = true};
  int bits = 0;
  ++d.calls;
  ::ioctl(d.fd, TIOCMGET, &bits);
  return {.cts = (bits & TIOCM_CTS) != 0,
          .dsr = (bits & TIOCM_DSR) != 0,
          .ri = (bits & TIOCM_RI) != 0,
          .dcd = (bits & TIOCM_CD) != 0};
}

std::chrono::microseconds TtyLine::SuggestedWait() {
  Device& d = *device_;
  if (d.fd >= 0 && d.outstanding) {
    auto since = std::chrono::steady_clock::now() - d.last_send;
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(d.char_time - since);
    return left.count() < 100 ? std::chrono::microseconds(100) : left;
  }
  return kIdleWait;
}

void TtyLine::Rest(std::chrono::microseconds longest) {
  Device& d = *device_;
  if (d.fd < 0) return;
  pollfd input{d.fd, POLLIN, 0};
  ++d.calls;
  // Input that woke the rest is read at the next look, however soon that comes.
  if (::poll(&input, 1, static_cast<int>((longest.count() + 999) / 1000)) > 0) d.last_read = {};
}

void TtyLine::Release() {
  Device& d = *device_;
  if (d.fd < 0) return;
  ::tcsetattr(d.fd, TCSADRAIN, &d.original);  // the last bytes leave at their own speed
  if (d.modem_lines) ::ioctl(d.fd, TIOCMSET, &d.original_modem_bits);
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
