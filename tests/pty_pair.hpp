#pragma once
// A pseudo-terminal pair standing in for a serial port: the program opens the device end by
// its name, the test reads and writes the controlling end.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace pc::testing {

struct PtyPair {
  int controller = -1;
  int device = -1;
  std::string device_name;
  termios original{};

  PtyPair() {
    char name[128];
    if (::openpty(&controller, &device, name, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty failed");
    device_name = name;
    // Programs the test starts must not hold the far end open: closing it is a test's way
    // of pulling the cable.
    ::fcntl(controller, F_SETFD, FD_CLOEXEC);
    ::fcntl(device, F_SETFD, FD_CLOEXEC);
    ::tcgetattr(device, &original);
  }
  ~PtyPair() {
    ::close(controller);
    ::close(device);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // What the device end sent, up to want bytes or until nothing comes for five seconds.
  std::string Read(size_t want) {
    std::string got;
    while (got.size() < want) {
      pollfd ready{controller, POLLIN, 0};
      if (::poll(&ready, 1, 5000) <= 0) break;
      char bytes[512];
      ssize_t n = ::read(controller, bytes, sizeof bytes);
      if (n <= 0) break;
      got.append(bytes, static_cast<size_t>(n));
    }
    return got;
  }

  bool DeviceSettingsAsBefore() const {
    termios now{};
    ::tcgetattr(device, &now);
    return now.c_iflag == original.c_iflag && now.c_oflag == original.c_oflag &&
           now.c_cflag == original.c_cflag && now.c_lflag == original.c_lflag &&
           ::cfgetospeed(&now) == ::cfgetospeed(&original);
  }
};

}  // namespace pc::testing
