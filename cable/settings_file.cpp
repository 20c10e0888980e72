#include "cable/settings_file.hpp"

#include "base/bytes.hpp"
#include "base/run_error.hpp"
#include "basic/checks.hpp"
#include "common/file_args.hpp"
#include "common/messages.hpp"
#include "common/replacing_file.hpp"
#include "common/text_file.hpp"
#include "host/host_errors.hpp"
#include "host/host_file.hpp"

namespace pc {
namespace {

// Every setting of every program, so that no program warns about another's.
enum class SettingName {
  kHandshake,
  kCharDelay,
  kLineDelay,
  kSendEof,
  kReceiveEof,
  kReceiveIdle,
  kCheck,
  kCharset
};

struct SettingSpec {
  std::string_view name;
  SettingName setting;
  int lowest;
  int highest;
  bool none_allowed;  // "none" as a value
};

constexpr SettingSpec kSettingTable[] = {
    {"handshake", SettingName::kHandshake, 0, 0, false},
    {"char_delay", SettingName::kCharDelay, 0, 1000, false},
    {"line_delay", SettingName::kLineDelay, 0, 10000, false},
    {"send_eof", SettingName::kSendEof, 0, 255, true},
    {"receive_eof", SettingName::kReceiveEof, 0, 255, true},
    {"receive_idle", SettingName::kReceiveIdle, 0, 3600, false},
    {"check", SettingName::kCheck, 0, 0, false},
    {"charset", SettingName::kCharset, 0, 0, false},
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The file's bytes as the reader walks them: lines end at CR LF, CR or LF.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
  bool AtEnd() const { return next_ >= bytes_.size(); }
  char Peek() const { return bytes_[next_]; }
  char Take() { return bytes_[next_++]; }
  int line() const { return line_; }

  // Takes a line end here, if one stands here.
  bool TakeLineEnd() {
    if (AtEnd() || (Peek() != kCr && Peek() != kLf)) return false;
    if (Take() == kCr && !AtEnd() && Peek() == kLf) ++next_;
    ++line_;
    return true;
  }
  void SkipLine() {
    while (!AtEnd() && !TakeLineEnd()) ++next_;
  }
  std::string_view TakeLine() {
    size_t start = next_;
    while (!AtEnd() && Peek() != kCr && Peek() != kLf) ++next_;
    std::string_view line = bytes_.substr(start, next_ - start);
    TakeLineEnd();
    return line;
  }

 private:
  std::string_view bytes_;
  size_t next_ = 0;
  int line_ = 1;
};

// Codes up to 32 skipped (line ends too), then the run of characters above 32 as a signed
// 16-bit decimal number; no run gives 0, a bad one run-time error 106.
int16_t ReadSpeed(Cursor& cursor) {
  while (!cursor.AtEnd() && static_cast<uint8_t>(cursor.Peek()) <= 32) {
    if (!cursor.TakeLineEnd()) cursor.Take();
  }
  IntegerRun run;
  while (!cursor.AtEnd() && static_cast<uint8_t>(cursor.Peek()) > 32) run.Add(cursor.Take());
  return run.Value();
}

// A whole decimal number within its range, or "none" where that is allowed (nullopt).
std::optional<int> ReadValue(std::string_view text, const SettingSpec& spec) {
  if (spec.none_allowed && Lower(text) == "none") return std::nullopt;
  if (text.empty() || text.size() > 9) ThrowRunError(kErrInvalidNumber);
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') ThrowRunError(kErrInvalidNumber);
    value = value * 10 + (c - '0');
  }
  if (value < spec.lowest || value > spec.highest) ThrowRunError(kErrInvalidNumber);
  return value;
}

Handshake ReadHandshake(std::string_view text) {
  std::string word = Lower(text);
  if (word == "status") return Handshake::kStatus;
  if (word == "cts") return Handshake::kCts;
  if (word == "xon") return Handshake::kXon;
  if (word == "none") return Handshake::kNone;
  ThrowRunError(kErrInvalidNumber);
}

void ApplySetting(Settings& settings, const SettingSpec& spec, std::string_view value) {
  switch (spec.setting) {
    case SettingName::kHandshake:
      settings.handshake = ReadHandshake(value);
      return;
    case SettingName::kCharDelay:
      settings.char_delay_ms = *ReadValue(value, spec);
      return;
    case SettingName::kLineDelay:
      settings.line_delay_ms = *ReadValue(value, spec);
      return;
    case SettingName::kSendEof:
    case SettingName::kReceiveEof: {
      std::optional<int> byte = ReadValue(value, spec);
      std::optional<uint8_t> eof;
      if (byte) eof = static_cast<uint8_t>(*byte);
      (spec.setting == SettingName::kSendEof ? settings.send_eof : settings.receive_eof) = eof;
      return;
    }
    case SettingName::kReceiveIdle:
      settings.receive_idle_s = *ReadValue(value, spec);
      return;
    case SettingName::kCharset: {
      std::string word = Lower(value);
      if (word == "none") {
        settings.charset = basic::Charset::kNone;
      } else if (word == "utf8") {
        settings.charset = basic::Charset::kUtf8;
      } else if (word == "ascii") {
        settings.charset = basic::Charset::kAscii;
      } else {
        ThrowRunError(kErrInvalidNumber);
      }
      return;
    }
    case SettingName::kCheck: {
      std::string word = Lower(value);
      if (word != "on" && word != "off") ThrowRunError(kErrInvalidNumber);
      settings.check = word == "on";
      return;
    }
  }
}

// Whether the bytes hold nothing but line ends and blanks (after a byte order mark).
bool HoldsNothing(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  for (char c : bytes.substr(0, bytes.find(static_cast<char>(kCtrlZ))))
    if (!IsBlank(c) && c != kCr && c != kLf) return false;
  return true;
}

}  // namespace

Settings ParseSettings(std::string_view bytes,
                       const std::function<void(const std::string&)>& warn) {
  // A Ctrl-Z ends the file.
  size_t ctrl_z = bytes.find(static_cast<char>(kCtrlZ));
  if (ctrl_z != std::string_view::npos) bytes = bytes.substr(0, ctrl_z);
  // A byte order mark (Notepad writes one) is no part of the settings.
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  Settings settings;
  Cursor cursor(bytes);
  settings.port_character = cursor.AtEnd() ? static_cast<char>(kCtrlZ) : cursor.Peek();
  // Only COM1 and COM2 exist: any other port would wait for ever on nothing.
  if (settings.port_character != '1' && settings.port_character != '2') {
    warn(std::string(kSettingsName) + " line 1: the port must be 1 or 2");
    ThrowRunError(kErrInvalidNumber);
  }
  cursor.SkipLine();
  settings.line_speed = ReadSpeed(cursor);
  cursor.SkipLine();
  while (!cursor.AtEnd()) {
    int number = cursor.line();
    std::string_view line = Trimmed(cursor.TakeLine());
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    size_t equals = line.find('=');
    std::string_view name = Trimmed(line.substr(0, equals));
    const SettingSpec* spec = nullptr;
    if (equals != std::string_view::npos)
      for (const SettingSpec& entry : kSettingTable)
        if (Lower(name) == entry.name) spec = &entry;
    if (!spec) {
      warn(std::string(kSettingsName) + " line " + std::to_string(number) + ": unknown setting \"" +
           basic::Shown(name, /*high_bytes_as_they_are=*/true) + "\" ignored");
      continue;
    }
    ApplySetting(settings, *spec, Trimmed(line.substr(equals + 1)));
  }
  return settings;
}

bool WriteDefaultSettings(const FileStatus* blank) {
  if (!blank) {
    // Something of that name that cannot be read as settings (a read-only file, a directory,
    // a device) is not replaced: opening it gives the reason.
    HostFile existing;
    int error = existing.TryOpen(kSettingsName, FileAccess::kReadWrite);
    if (error == 0) ThrowRunError(kErrAccessDenied);
    if (!IsNotFound(error)) ThrowIoError(error, SourceSite::current());
  }
  // Written under a temporary name and renamed when complete: a full disk leaves nothing.
  static constexpr std::string_view kDefaults = "1\r\n1200\r\n";
  ReplacingFile replacement;
  HostFile file = replacement.Begin(kSettingsName, SourceSite::current());
  if (blank) replacement.KeepRights(file, *blank, SourceSite::current());
  file.WriteAll(reinterpret_cast<const uint8_t*>(kDefaults.data()), kDefaults.size(),
                SourceSite::current());
  file.Close(SourceSite::current());
  if (int error = replacement.TryCommit(blank)) {
    replacement.Abandon();
    if (!replacement.ChangedMeanwhile()) ThrowIoError(error, SourceSite::current());
    // Another program wrote the file meanwhile: its settings are the user's, and stay.
    SayOnStandardError(std::string(kSettingsName) +
                       " was written by another program meanwhile: it is kept as it is, and "
                       "this run uses the defaults (COM1, 1200 baud)");
    return false;
  }
  return true;
}

namespace {

// The file's bytes up to the first Ctrl-Z (what follows it is no part of the settings), and
// its status as opened.
std::string ReadSettingsFile(FileStatus* status) {
  HostFile file;
  file.Open(kSettingsName, FileAccess::kReadOnly, SourceSite::current());
  *status = file.StatusAtOpen();
  std::string bytes;
  uint8_t block[4096];
  while (bytes.find(static_cast<char>(kCtrlZ)) == std::string::npos) {
    size_t got = file.Read(block, sizeof block, SourceSite::current());
    if (got == 0) break;
    bytes.append(reinterpret_cast<const char*>(block), got);
  }
  file.Close(SourceSite::current());
  return bytes;
}

}  // namespace

Settings LoadSettings() {
  if (!InputFileExists(kSettingsName) && !WriteDefaultSettings(nullptr)) return Settings{};
  FileStatus status;
  std::string bytes = ReadSettingsFile(&status);
  // A file of blank lines holds no settings: it is written anew with the defaults, as a
  // missing one is (a read-only one stops the run: it cannot be written).
  if (HoldsNothing(bytes)) {
    if (!status.regular) ThrowRunError(kErrAccessDenied);
    if (!WriteDefaultSettings(&status)) return Settings{};
    bytes = ReadSettingsFile(&status);
  }
  return ParseSettings(bytes, [](const std::string& message) { SayOnStandardError(message); });
}

}  // namespace pc
