#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/stop_signals.hpp"
#include "host/host_process.hpp"

namespace pc {

void PrepareHostProcess() {
  // Goes upward because open takes the lowest free number: with 0 and 2 closed, 0 is filled first,
  // so the next open gives 2.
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

std::vector<std::string> HostArguments(int argc, char** argv, std::vector<bool>* from_wildcard) {
  // The shell has expanded every wildcard: each word is as the user's command line gave it.
  from_wildcard->assign(static_cast<size_t>(argc), false);
  return std::vector<std::string>(argv, argv + argc);
}

std::string HostHelpPart(HelpPart part, std::string_view program) {
  switch (part) {
    case HelpPart::kPorts:
      return "  COM1, COM2  the serial devices of the ports (default /dev/ttyS0, /dev/ttyS1)";
    case HelpPart::kStops:
      return "  255  Ctrl-C;  128+N  signal N (SIGTERM, SIGHUP, SIGQUIT)";
    case HelpPart::kAlso: {
      std::string name(program);
      return "Also: " + name + " --help, " + name + " --version; man " + name;
    }
  }
  return {};
}

bool IsHostHelpRequest(std::string_view) {
  return false;
}

}  // namespace pc
