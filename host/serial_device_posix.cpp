/*
 * Drives a serial port or pseudo-terminal through termios, ioctl, poll, read and write on one
 * non-blocking descriptor. Open locks the device, saves its settings in State and makes it raw;
 * the calls that talk to the device use the descriptor stored there, so they need an Open that got
 * that far. Errors are errno values: positive from calls that return int, negated from WriteByte,
 * QueuedOutput and Read, where zero and up is a count. Restore has to run before Close, which
 * gives up the descriptor without putting any settings back.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#if __has_include(<linux/serial.h>)
#include <linux/serial.h>
// Without this header ReadCounts is built to answer kNoCounts every time.
#define PC_HAVE_ICOUNT 1
#endif

#include "host/poll_posix.hpp"
#include "host/serial_device.hpp"

namespace pc::serial {

struct SerialDevice::State {
  int fd = -1;
  // Found out by Open; original_modem_bits holds the device's own bits only when this is true.
  bool modem_lines = true;
  termios original{};
  int original_modem_bits = 0;
};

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

speed_t SpeedCode(int baud) {
  for (const SpeedEntry& entry : kSpeeds)
    if (entry.baud == baud) return entry.code;
  // A speed missing from the table silently becomes 9600 baud rather than an error.
  return B9600;
}

// Sets the settings at once, again when a signal interrupts it; 0 or the error.
int SetNow(int fd, const termios& settings) {
  for (;;) {
    if (::tcsetattr(fd, TCSANOW, &settings) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

SerialDevice::SerialDevice() : state_(std::make_unique<State>()) {}

SerialDevice::~SerialDevice() {
  Close();
}

int SerialDevice::Open(const std::string& path) {
  State& s = *state_;
  // O_NONBLOCK keeps the open from waiting for a carrier and later makes a full output queue show
  // as EAGAIN; O_NOCTTY keeps the device from becoming the program's controlling terminal.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  // One program per port: the device is taken for exclusive use before its settings are
  // looked at, so that a program that finds it taken never touches them.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // A lock held elsewhere is reported as EBUSY, the one value IsBusy recognises.
    int error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    return error;
  }
  if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {
    int error = errno;
    ::close(fd);
    return error;
  }
  if (::tcgetattr(fd, &s.original) != 0) {
    int error = errno;
    ::close(fd);
    return error;
  }
  // From here the device counts as open, even if making it raw fails below: Restore and Close then
  // still have a descriptor to work on.
  s.fd = fd;
  s.modem_lines = ::ioctl(fd, TIOCMGET, &s.original_modem_bits) == 0;
  termios raw = s.original;
  ::cfmakeraw(&raw);
  // CREAD turns the receiver on; CLOCAL makes the driver ignore the carrier line, so a missing DCD
  // does not count as a hangup.
  raw.c_cflag |= CREAD | CLOCAL;
  raw.c_cflag &= static_cast<tcflag_t>(~CRTSCTS);
  // With VMIN and VTIME both 0 a read returns at once with whatever has arrived, possibly nothing.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return SetNow(fd, raw);
}

bool SerialDevice::IsOpen() const {
  return state_->fd >= 0;
}
bool SerialDevice::HasModemLines() const {
  return state_->modem_lines;
}

int SerialDevice::SetFormat(const DeviceFormat& format) {
  State& s = *state_;
  termios settings{};
  // Starts from the current settings, so the raw mode set by Open survives a change of format.
  if (::tcgetattr(s.fd, &settings) != 0) return errno;
  speed_t speed = SpeedCode(format.baud);
  ::cfsetispeed(&settings, speed);
  ::cfsetospeed(&settings, speed);
  static constexpr tcflag_t kSizes[4] = {CS5, CS6, CS7, CS8};
  settings.c_cflag &= static_cast<tcflag_t>(~(CSIZE | CSTOPB | PARENB | PARODD));
  // 5 to 8 data bits map to entries 0 to 3: 8 - 5 = 3 picks CS8. The mask only keeps the index
  // inside the table; 9 would wrap to 0 and pick CS5.
  settings.c_cflag |= kSizes[(format.data_bits - 5) & 3];
  if (format.two_stop_bits) settings.c_cflag |= CSTOPB;
  if (format.parity) {
    settings.c_cflag |= PARENB;
    if (!format.even_parity) settings.c_cflag |= PARODD;
  }
  if (int error = SetNow(s.fd, settings)) return error;
  // The break condition is set or cleared on every call, so a later format without line_break ends
  // a running break.
  if (s.modem_lines && ::ioctl(s.fd, format.line_break ? TIOCSBRK : TIOCCBRK) != 0) return errno;
  return 0;
}

int SerialDevice::SetModemControl(bool dtr, bool rts) {
  State& s = *state_;
  if (!s.modem_lines) return 0;
  int bits = TIOCM_DTR;
  // DTR and RTS change in two separate calls; if the second fails, DTR already has its new state.
  if (::ioctl(s.fd, dtr ? TIOCMBIS : TIOCMBIC, &bits) != 0) return errno;
  bits = TIOCM_RTS;
  if (::ioctl(s.fd, rts ? TIOCMBIS : TIOCMBIC, &bits) != 0) return errno;
  return 0;
}

int SerialDevice::GetModemLines(DeviceLines* lines) {
  int bits = 0;
  if (::ioctl(state_->fd, TIOCMGET, &bits) != 0) return errno;
  *lines = {.cts = (bits & TIOCM_CTS) != 0,
            .dsr = (bits & TIOCM_DSR) != 0,
            .ri = (bits & TIOCM_RI) != 0,
            .dcd = (bits & TIOCM_CD) != 0};
  return 0;
}

long SerialDevice::WriteByte(uint8_t byte) {
  for (;;) {
    ssize_t put = ::write(state_->fd, &byte, 1);
    if (put == 1) return 1;
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN) return -errno;
    return 0;
  }
}

long SerialDevice::QueuedOutput() {
  int queued = 0;
  if (::ioctl(state_->fd, TIOCOUTQ, &queued) != 0) return -errno;
  return queued;
}

long SerialDevice::Read(uint8_t* bytes, size_t size) {
  // A raw device reads 0 bytes both when nothing came and after a hangup (a far end that
  // closed, an adapter pulled out): the look tells the two apart; the read follows only when
  // something came.
  pollfd device{state_->fd, POLLIN, 0};
  // A zero timeout only looks; a failed poll, such as one interrupted by a signal, also counts as
  // nothing arrived.
  if (::poll(&device, 1, 0) <= 0) return 0;
  if (device.revents & (POLLHUP | POLLERR | POLLNVAL)) return -EIO;
  ssize_t got = ::read(state_->fd, bytes, size);
  if (got >= 0) return got;
  return errno == EAGAIN || errno == EINTR ? 0 : -errno;
}

int SerialDevice::ReadCounts(DeviceCounts* counts) {
#ifdef PC_HAVE_ICOUNT
  // Filled first, so that *counts stays untouched on failure; both overrun counters are added into
  // one.
  serial_icounter_struct icount{};
  if (::ioctl(state_->fd, TIOCGICOUNT, &icount) != 0) {
    // A device whose driver keeps no counts (a pseudo-terminal, many USB adapters) says so.
    return errno == ENOTTY || errno == EINVAL ? kNoCounts : errno;
  }
  *counts = {icount.overrun + icount.buf_overrun,
             icount.parity,
             icount.frame,
             icount.brk,
             icount.cts,
             icount.dsr,
             icount.rng,
             icount.dcd};
  return 0;
#else
  (void)counts;
  return kNoCounts;
#endif
}

SerialDevice::Wake SerialDevice::Wait(bool for_room, std::chrono::microseconds longest) {
  pollfd device{state_->fd, static_cast<short>(POLLIN | (for_room ? POLLOUT : 0)), 0};
  auto micros = longest.count() < 0 ? 0 : longest.count();
  // Splits microseconds into seconds and nanoseconds: 1,500,000 becomes 1 s and 500,000,000 ns.
  timespec wait{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000};
  if (PollUntilStop(&device, 1, &wait) <= 0) return Wake::kTimeOver;
  // A hangup takes precedence over input or room reported at the same time.
  return device.revents & (POLLHUP | POLLERR) ? Wake::kHungUp : Wake::kReady;
}

void SerialDevice::DropQueuedOutput() {
  ::tcflush(state_->fd, TCOFLUSH);
}

int SerialDevice::Restore() {
  State& s = *state_;
  if (int error = SetNow(s.fd, s.original)) return error;
  if (s.modem_lines && ::ioctl(s.fd, TIOCMSET, &s.original_modem_bits) != 0) return errno;
  return 0;
}

void SerialDevice::Close() {
  // Makes a second Close harmless, as when the destructor follows an explicit one.
  if (state_->fd < 0) return;
  ::ioctl(state_->fd, TIOCNXCL);  // others may open it again; the lock goes with the close
  ::close(state_->fd);
  state_->fd = -1;
}

bool SerialDevice::IsBusy(int error) {
  return error == EBUSY;
}

bool SerialDevice::IsGone(int error) const {
  // EIO is also what Read returns for a hangup that poll reports.
  return error == EIO || error == ENXIO || error == ENODEV;
}

int SerialDevice::HangupError() {
  return EIO;
}

std::string SerialDevice::ErrorText(int error) {
  return std::strerror(error);
}

std::string SerialDevice::PathFromEnvironment(std::string value) {
  return value;  // a device path may hold any byte but NUL
}

std::string SerialDevice::DefaultPath(int port_index) {
  // Every index other than 0 gives the second port.
  return port_index == 0 ? "/dev/ttyS0" : "/dev/ttyS1";
}

void SleepIgnoringStops(std::chrono::microseconds duration) {
  timespec wait{static_cast<time_t>(duration.count() / 1000000),
                static_cast<long>(duration.count() % 1000000) * 1000};
  ::nanosleep(&wait, nullptr);
}

}  // namespace pc::serial
