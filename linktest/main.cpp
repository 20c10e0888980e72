/*
 * Entry point of a console program that tests a serial cable: it holds only the help text and
 * hands that, the program's name and the run function to the shared serial start-up code.
 */
#include "linktest/harlix.hpp"
#include "serial/host/serial_main.hpp"

namespace {

// A raw string, so quotes and line breaks stand as typed; the first `)"` in the text would end it,
// so reword any line that needs that pair.
constexpr std::string_view kUsage = R"(Usage: harlix [--advice=FILE] [--]
Tests the serial cable with the pocket computer: tells what to type on the PC-1360, asks
for the port (1 or 2), waits until the pocket computer shows itself ready, sends "LOVE"
and a CR at 1200 baud, and judges the cable by what the port shows then. Any key stops
the wait; Enter ends the program after the verdict. Other arguments are ignored, and every
word after "--". When the run ends it says on standard error what the port's CTS, DSR and
DCD showed (which wires of the cable work) and the varnel.ini settings that fit; a port that
did not open shows nothing, and that is said.

Options:
  --advice=FILE  also write those settings as a varnel.ini of its own to FILE, at which
                 nothing may stand yet, not even a link (harlix never writes varnel.ini
                 itself)

Environment:
@PORTS@
Exit status:
  0    done, whatever the verdict
  1    the serial device stopped working during the test
  2    --advice without a file, or with one that is there already or cannot be made, or
       whose file was not written at the end (made meanwhile, or the port did not open)
  NNN  run-time error NNN ("Runtime error NNN at SSSS:OOOO.")
@STOPS@
@ALSO@
)";

}  // namespace

int main(int argc, char** argv) {
  // RunHarlix is passed here, not called; whatever SerialToolMain returns becomes the exit status.
  return pc::serial::SerialToolMain(argc, argv, {"harlix", kUsage}, pc::harlix::RunHarlix);
}
