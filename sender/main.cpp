/*
 * Joins two fixed pieces of help text around a generated list of settings, then hands the result
 * and RunVarnel to the entry point SerialToolMain, whose return value is the exit status.
 */
#include "cable/settings_file.hpp"
#include "sender/varnel.hpp"
#include "serial/host/serial_main.hpp"

namespace {

// Ends with a line break, so the first generated setting starts on its own line.
constexpr std::string_view kUsage = R"(Usage: varnel [FILE ...]
Sends each FILE byte by byte to the pocket computer over COM1 or COM2, each byte only when
the port's status shows the pocket computer ready. Without a FILE it asks for one name. A
key stops the transfer; later files of the run then end at once. On the PC-1360 type
OPEN "1200,N,8,1,A,C,&1A", then LOAD, before varnel sends (as owners report; &1A is the
end-of-file code that send_eof=26 sends).

Files:
  varnel.ini  settings in the current directory: line 1 the port (1 or 2), line 2 the
              speed (110 to 9600); created with 1 and 1200 when missing. Then optional
              lines name=value (the default in brackets):
)";
// The @ marks are still in the text when main passes it on.
constexpr std::string_view kUsageTail = R"(Environment:
@PORTS@
Exit status:
  0    done, also when a file was not found
  1    the serial device stopped working during the run
  NNN  run-time error NNN ("Runtime error NNN at SSSS:OOOO.")
@STOPS@
@ALSO@
)";

}  // namespace

// The 14 spaces match the column where the varnel.ini description starts: 2 + 10 + 2.
int main(int argc, char** argv) {
  // The settings' lines come from the settings' table.
  const std::string usage = std::string(kUsage) +
                            pc::SettingsHelp(pc::SettingUser::kVarnel, "              ") +
                            std::string(kUsageTail);
  return pc::serial::SerialToolMain(argc, argv, {"varnel", usage}, pc::varnel::RunVarnel);
}
