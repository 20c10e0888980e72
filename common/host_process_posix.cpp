#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/host_process.hpp"
#include "common/stop_signals.hpp"

namespace pc {

void PrepareHostProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free number, which is this one.
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0 && null_fd != fd) {
      ::dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
  InstallStopSignals();
}

std::vector<std::string> HostArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace pc
