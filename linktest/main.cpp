#include "linktest/harlix.hpp"
#include "serial/host/serial_main.hpp"

namespace {

constexpr std::string_view kUsage = R"(Usage: harlix
Tests the serial cable with the pocket computer: tells what to type on the PC-1360, asks
for the port (1 or 2), waits until the pocket computer shows itself ready, sends "LOVE"
and a CR at 1200 baud, and judges the cable by what the port shows then. Any key stops
the wait; Enter ends the program after the verdict. Arguments are ignored.

Environment:
@PORTS@
Exit status:
  0    done, whatever the verdict
  1    the serial device stopped working during the test
  NNN  run-time error NNN ("Runtime error NNN at SSSS:OOOO.")
@STOPS@
@ALSO@
)";

}  // namespace

int main(int argc, char** argv) {
  return pc::serial::SerialToolMain(argc, argv, {"harlix", kUsage}, pc::harlix::RunHarlix);
}
