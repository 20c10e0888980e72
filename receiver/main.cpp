/*
 * Starts the empfang tool: main joins two fixed help texts around the settings' lines and hands
 * the result, with RunEmpfang, to SerialToolMain, whose return value becomes the exit status.
 */
#include "cable/settings_file.hpp"
#include "receiver/empfang.hpp"
#include "serial/host/serial_main.hpp"

namespace {

// Ends in a line break because the settings' lines are appended straight after it. As a raw
// literal it must not contain a closing parenthesis directly followed by a double quote, which
// would end the text there.
constexpr std::string_view kUsage = R"(Usage: empfang [FILE ...]
Receives one program per FILE from the pocket computer (on the PC-1360: OPEN
"1200,N,8,1,A,C,&1A", then SAVE, as owners report; or PRINT #1) over COM1 or COM2 and
writes its bytes exactly as they arrive (CR line ends; brisko FILE makes a CR LF copy). A
file ends at the end-of-file byte, after receive_idle seconds without a byte, or at a key
(what arrived is kept); it replaces FILE only then. Every FILE is checked and asked about
("(y/n/a)?" before an existing one is replaced) before the first byte is waited for. Bytes
that cannot replace FILE stay beside it as FILE.received. Without a FILE it asks for one
name.

Files:
  varnel.ini  the settings varnel uses too: line 1 the port (1 or 2), line 2 the speed;
              then optional lines name=value (the default in brackets):
)";
// The words between @ signs leave main as they stand here.
constexpr std::string_view kUsageTail = R"(Environment:
@PORTS@
Exit status:
  0    done
  1    a byte arrived damaged (framing, parity, overrun) or the device stopped working
  NNN  run-time error NNN ("Runtime error NNN at SSSS:OOOO.")
@STOPS@
@ALSO@
)";

}  // namespace

int main(int argc, char** argv) {
  // The settings' lines come from the settings' table.
  const std::string usage = std::string(kUsage) +
                            pc::SettingsHelp(pc::SettingUser::kEmpfang, "              ") +
                            std::string(kUsageTail);
  return pc::serial::SerialToolMain(argc, argv, {"empfang", usage}, pc::empfang::RunEmpfang);
}
