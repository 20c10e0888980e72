#pragma once
// The settings file "varnel.ini" in the current directory, shared by the programs that use the
// serial cable. Line 1 is the port character ('1' COM1, '2' COM2), line 2 the line speed in
// baud; from the line after the speed on, optional settings of the form name=value. Lines may
// end in CR LF, CR or LF; a Ctrl-Z ends the file.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/charset.hpp"
#include "basic/machine.hpp"
#include "basic/pc1360.hpp"
#include "host/host_file.hpp"

namespace pc {

inline constexpr const char* kSettingsName = "varnel.ini";

// How varnel paces its bytes.
enum class Handshake {
  kStatus,  // the status word equals PortReady (transmitter empty, CTS and DCD on)
  kCts,     // transmitter empty and CTS on
  kXon,     // transmitter empty, and no XOFF from the pocket computer without its XON
  kNone,    // transmitter empty
};

struct Settings {
  char port_character = '1';
  int16_t line_speed = 1200;
  // varnel
  Handshake handshake = Handshake::kStatus;
  int char_delay_ms = 0;                           // a pause after every byte
  int line_delay_ms = 0;                           // a further pause after every CR
  std::optional<uint8_t> send_eof;                 // sent after a complete transfer
  bool check = true;                               // notes on each program before it is sent
  basic::Charset charset = basic::Charset::kNone;  // the PC-1360's characters on the cable
  const basic::Machine* model = &basic::Pc1360();  // the pocket computer at the far end
  bool drop_remarks = false;  // each program sent without its remarks (basic/remarks.hpp)
  // empfang
  std::optional<uint8_t> receive_eof = 26;  // the byte that ends a received file
  int receive_idle_s = 10;                  // seconds without a byte that end a file; 0: never
};

// The port character read as a decimal number, minus 1: the port index the status is asked
// with (-1 for a character that is no digit).
inline int PortIndexOf(char port_character) {
  return port_character >= '0' && port_character <= '9' ? port_character - '0' - 1 : -1;
}

// Never blocks. Creates "varnel.ini" with "1" and "1200", each line ended by CR LF, through a
// temporary file (nothing is left when that fails). blank: the file of that name holds no
// settings and is replaced, keeping its rights. Otherwise something of that name that is no
// readable plain file is not replaced: the run stops with the error of opening it. A file
// that another program wrote there meanwhile is never replaced: false, said on standard
// error (the run goes on with the defaults).
bool WriteDefaultSettings(const FileStatus* blank);

// The programs that read optional settings: varnel and empfang (each with the lists of its
// --help), and those that read a program as the pocket computer will (kolvar, renum).
enum class SettingUser : uint8_t { kVarnel = 1, kEmpfang = 2, kReaders = 4 };

// Makes sure the file exists (creating the defaults, also over a file of blank lines), then
// reads it as a stream, in memory that does not grow with it, for that program. A byte order
// mark at its start is skipped. A port character other than 1 or 2, a speed that is no
// number, and a value that is none of its setting's stop the run with run-time error 106,
// said on standard error with the file's line (model= only where the program uses it); a
// line that is no setting (no "=", or a name no program knows) is said there (the first 20
// such lines, a name cut at 40 bytes, then how many more) and skipped.
Settings LoadSettings(SettingUser program);

// What kolvar and renum read of the file: the characters and the model varnel will send to.
struct CableSettings {
  basic::Charset charset = basic::Charset::kNone;
  const basic::Machine* model = &basic::Pc1360();
  bool drop_remarks = false;  // remarks=drop: varnel sends each program without its remarks
  // For the first model= that names no model, what the caller says once on standard error:
  // "varnel.ini line 4: model must be one of ..."; empty for none.
  std::string bad_model;
};
// Blocks while it reads the whole file, in bounded memory. Never stops the run, never says
// anything, never creates the file. The charset as varnel will send with it (none for a
// missing, unreadable or odd file: not a plain file, a value that would stop varnel) and the
// model (the PC-1360 unless model= names another; also for a model= that names none, which
// never changes the charset).
CableSettings ReadCableSettings();

// Never blocks. What to say once, on standard error, when the codes sent for a model's
// characters are the PC-1360's because its own are not known (charset other than none):
// "varnel.ini: charset=utf8 sends the PC-1360's codes, not confirmed for the PC-1350"; empty
// otherwise.
std::string CodesNote(basic::Charset charset, const basic::Machine& model);
// Never blocks. Says on standard error what kolvar says of the settings it read: a model=
// that names none, and the codes note.
void SayCableSettings(const CableSettings& cable);

// Never blocks. "handshake=cts": a setting as a settings file writes it, its value that of
// settings, spelt by its row of the settings' table; empty for a name that is no setting.
std::string SettingText(const Settings& settings, std::string_view name);
// Never blocks. A settings file that holds settings: its port and speed lines, then the named
// settings, each line ended by CR LF (the default file: none named).
std::string SettingsFileText(const Settings& settings, const std::vector<std::string_view>& names);
// Never blocks. The optional settings a program reads, from the settings' table, a line each
// after indent: "handshake=status|cts|xon|none  what paces the bytes (status)".
std::string SettingsHelp(SettingUser program, std::string_view indent);

// Never blocks. The name of every setting a settings file may hold, in the order of the
// settings' table (for the fuzz target, so that a new setting is fuzzed without a second edit).
std::vector<std::string_view> SettingNames();

// The reading itself, from the file's bytes, for that program; each message (a line that is no
// setting, a value that stops the run) is given to warn.
Settings ParseSettings(std::string_view bytes, const std::function<void(const std::string&)>& warn,
                       SettingUser program = SettingUser::kVarnel);

}  // namespace pc
