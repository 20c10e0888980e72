// varnel.ini, in this order: the settings' table (one row a setting: name, how its value
// reads, where it goes) and how a value is read; the reader that takes the file's bytes as
// they come (port line, speed line, then name=value lines, with its warnings); the check for
// a file of nothing; and the public calls (writing the defaults, loading the settings for
// varnel and empfang, the names for the fuzz target, the charset and the model for kolvar
// and renum).
#include "cable/settings_file.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "base/run_error.hpp"
#include "basic/models.hpp"
#include "common/capped_list.hpp"
#include "common/file_args.hpp"
#include "common/messages.hpp"
#include "common/replacing_file.hpp"
#include "common/shown_text.hpp"
#include "common/text_file.hpp"
#include "host/host_errors.hpp"
#include "host/host_file.hpp"

namespace pc {
namespace {

// How a setting's value reads: a whole number in its range, such a number or "none", one of
// its words (in any case), or the name of a model (basic/models.hpp).
enum class ValueKind { kNumber, kNumberOrNone, kWord, kModel };

// One setting of a settings file: its name, how its value reads, and where it goes. Every
// setting of every program stands here, so that no program warns about another's; its
// default is the field's own in Settings.
struct SettingRow {
  using Store = void (*)(Settings& settings, int value);
  using Load = int (*)(const Settings& settings);
  std::string_view name;
  ValueKind kind;
  int lowest = 0, highest = 0;  // of a number
  // Of a word: the words, each given to store as its place in this list.
  std::array<std::string_view, 4> words{};
  // Puts the value into its field: the number (-1 for "none") or the word's place.
  Store store = nullptr;
  // The value of its field, as store takes it: for a file that writes the setting.
  Load load = nullptr;
  // The programs that use it (SettingUser bits), and what it does, for their --help.
  uint8_t users = 0;
  std::string_view help;
  // A bad value stops every program that reads the file, or only those that use it.
  bool stops_only_its_users = false;

  constexpr SettingRow For(uint8_t programs, std::string_view what) const {
    SettingRow row = *this;
    row.users = programs;
    row.help = what;
    return row;
  }
  constexpr SettingRow StopsOnlyItsUsers() const {
    SettingRow row = *this;
    row.stops_only_its_users = true;
    return row;
  }
};

constexpr SettingRow Number(std::string_view name, int lowest, int highest, SettingRow::Store store,
                            SettingRow::Load load) {
  return {name, ValueKind::kNumber, lowest, highest, {}, store, load, 0, {}};
}
constexpr SettingRow NumberOrNone(std::string_view name, int lowest, int highest,
                                  SettingRow::Store store, SettingRow::Load load) {
  return {name, ValueKind::kNumberOrNone, lowest, highest, {}, store, load, 0, {}};
}
constexpr SettingRow Word(std::string_view name, std::array<std::string_view, 4> words,
                          SettingRow::Store store, SettingRow::Load load) {
  return {name, ValueKind::kWord, 0, 0, words, store, load, 0, {}};
}
// Its value is a model's place in basic::Models().
constexpr SettingRow Model(std::string_view name, SettingRow::Store store, SettingRow::Load load) {
  return {name, ValueKind::kModel, 0, 0, {}, store, load, 0, {}};
}
int PlaceOfModel(const basic::Machine* model) {
  const std::span<const basic::Machine* const> models = basic::Models();
  return static_cast<int>(std::find(models.begin(), models.end(), model) - models.begin());
}
int NoneAsMinus1(const std::optional<uint8_t>& code) {
  return code ? *code : -1;
}

std::optional<uint8_t> ByteOrNone(int number) {
  return number < 0 ? std::nullopt : std::optional<uint8_t>(number);
}

// clang-format off
constexpr uint8_t kVarnel = static_cast<uint8_t>(SettingUser::kVarnel);
constexpr uint8_t kEmpfang = static_cast<uint8_t>(SettingUser::kEmpfang);
constexpr uint8_t kReaders = static_cast<uint8_t>(SettingUser::kReaders);
constexpr SettingRow kSettingRows[] = {
    Word("handshake", {"status", "cts", "xon", "none"},
         [](Settings& s, int word) { s.handshake = static_cast<Handshake>(word); },
         [](const Settings& s) { return static_cast<int>(s.handshake); })
        .For(kVarnel, "what paces the bytes"),
    Number("char_delay", 0, 1000, [](Settings& s, int ms) { s.char_delay_ms = ms; },
           [](const Settings& s) { return s.char_delay_ms; })
        .For(kVarnel, "ms of pause after every byte"),
    Number("line_delay", 0, 10000, [](Settings& s, int ms) { s.line_delay_ms = ms; },
           [](const Settings& s) { return s.line_delay_ms; })
        .For(kVarnel, "ms of pause after every CR"),
    NumberOrNone("send_eof", 0, 255, [](Settings& s, int code) { s.send_eof = ByteOrNone(code); },
                 [](const Settings& s) { return NoneAsMinus1(s.send_eof); })
        .For(kVarnel, "a byte sent after each transfer"),
    NumberOrNone("receive_eof", 0, 255,
                 [](Settings& s, int code) { s.receive_eof = ByteOrNone(code); },
                 [](const Settings& s) { return NoneAsMinus1(s.receive_eof); })
        .For(kEmpfang, "the byte that ends a received file"),
    Number("receive_idle", 0, 3600, [](Settings& s, int seconds) { s.receive_idle_s = seconds; },
           [](const Settings& s) { return s.receive_idle_s; })
        .For(kEmpfang, "seconds without a byte that end a file, 0 never"),
    Word("check", {"on", "off"}, [](Settings& s, int word) { s.check = word == 0; },
         [](const Settings& s) { return s.check ? 0 : 1; })
        .For(kVarnel, "notes on each program before it is sent"),
    Word("charset", {"none", "utf8", "ascii"},
         [](Settings& s, int word) { s.charset = static_cast<basic::Charset>(word); },
         [](const Settings& s) { return static_cast<int>(s.charset); })
        .For(kVarnel | kEmpfang | kReaders, "its characters as codes on the cable"),
    Word("remarks", {"keep", "drop"}, [](Settings& s, int word) { s.drop_remarks = word == 1; },
         [](const Settings& s) { return s.drop_remarks ? 1 : 0; })
        .For(kVarnel | kReaders, "programs sent with their remarks"),
    // empfang takes a program as it comes, whatever the model: a bad one is no matter there.
    Model("model", [](Settings& s, int place) { s.model = basic::Models()[place]; },
          [](const Settings& s) { return PlaceOfModel(s.model); })
        .For(kVarnel | kReaders, "which pocket computer")
        .StopsOnlyItsUsers(),
};
// clang-format on
// The words' places are the values of the fields' enums.
static_assert(static_cast<int>(Handshake::kNone) == 3 && static_cast<int>(Handshake::kXon) == 2 &&
              static_cast<int>(Handshake::kCts) == 1 && static_cast<int>(Handshake::kStatus) == 0);
static_assert(static_cast<int>(basic::Charset::kNone) == 0 &&
              static_cast<int>(basic::Charset::kUtf8) == 1 &&
              static_cast<int>(basic::Charset::kAscii) == 2);

// Warnings said in one run (said as they come, the first kMessagesShown, then how many more
// there were); and how much of a name they show.
constexpr int kWarningsShown = static_cast<int>(kMessagesShown);
constexpr size_t kNameShown = 40;
// What is kept of a setting's name and of its value: more than any name or value that is
// valid has (a longer one is known bad without its bytes).
constexpr size_t kKept = 64;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// What a value must be, for the message on a bad one: "a number from 0 to 1000", "a number
// from 0 to 255, or none", "status, cts, xon or none".
std::string Hint(const SettingRow& row) {
  if (row.kind == ValueKind::kModel) return "one of " + basic::ModelNamesText();
  if (row.kind != ValueKind::kWord) {
    return "a number from " + std::to_string(row.lowest) + " to " + std::to_string(row.highest) +
           (row.kind == ValueKind::kNumberOrNone ? ", or none" : "");
  }
  std::string hint;
  size_t count = 0;
  while (count < row.words.size() && !row.words[count].empty()) ++count;
  for (size_t i = 0; i < count; ++i)
    hint += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::string(row.words[i]);
  return hint;
}

// The value of text by the row's kind: a whole decimal number within its range, -1 for
// "none" where that is allowed, a word's place; none for anything else.
std::optional<int> ValueOf(std::string_view text, const SettingRow& row) {
  const std::string word = Lower(text);
  if (row.kind == ValueKind::kModel) {
    const basic::Machine* model = basic::ModelNamed(text);
    if (!model) return std::nullopt;
    return PlaceOfModel(model);
  }
  if (row.kind == ValueKind::kWord) {
    for (size_t i = 0; i < row.words.size() && !row.words[i].empty(); ++i)
      if (word == row.words[i]) return static_cast<int>(i);
    return std::nullopt;
  }
  if (row.kind == ValueKind::kNumberOrNone && word == "none") return -1;
  if (text.empty() || text.size() > 9) return std::nullopt;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < row.lowest || number > row.highest) return std::nullopt;
  return number;
}

// The value into settings; false for one that is none of the setting's.
bool ApplySetting(Settings& settings, const SettingRow& row, std::string_view text) {
  std::optional<int> value = ValueOf(text, row);
  if (!value) return false;
  row.store(settings, *value);
  return true;
}

// A name of the file as a message quotes it: control bytes as \xHH, at most kNameShown bytes
// (never a character cut in two), then "..." where it went on.
std::string QuotedName(std::string_view name, bool longer) {
  if (name.size() > kNameShown) {
    size_t cut = kNameShown;
    while (cut > 0 && (static_cast<uint8_t>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut);
    longer = true;
  }
  // Built by appending: g++ 12 -O3 warns falsely about "literal" + std::string.
  std::string quoted(1, '"');
  quoted.append(ShownText(name));
  quoted.append(longer ? "...\"" : "\"");
  return quoted;
}

// A text of the file kept without its leading and trailing blanks, up to kKept bytes, as its
// bytes come: blanks inside are kept only once something follows them.
class TrimmedText {
 public:
  void Add(char c) {
    if (IsBlank(c)) {
      if (text_.empty() && !longer_) return;  // before the text
      if (blanks_.size() <= kKept) blanks_.push_back(c);
      return;
    }
    if (blanks_.size() > kKept) longer_ = true;
    for (char blank : blanks_) Keep(blank);
    blanks_.clear();
    Keep(c);
  }
  void Clear() {
    text_.clear();
    blanks_.clear();
    longer_ = false;
  }
  const std::string& Text() const { return text_; }
  bool Longer() const { return longer_; }  // more than kKept bytes, blanks inside counted
  bool Empty() const { return text_.empty() && !longer_; }

 private:
  void Keep(char c) {
    if (text_.size() < kKept) {
      text_.push_back(c);
    } else {
      longer_ = true;
    }
  }
  std::string text_;
  std::string blanks_;  // after the text so far: kept once something follows them
  bool longer_ = false;
};

// The reading of varnel.ini as its bytes come, in memory that does not grow with the file
// and time linear in it: lines end at CR LF, CR or LF; a Ctrl-Z ends the file. Line 1 gives
// the port character, then the speed is the run of characters above 32 after it (line ends
// passed over), and from the line after the speed on each line is a setting, a comment or
// blank.
class SettingsReader {
 public:
  // For that program. keep_going: a value that would stop the run is only marked
  // (WouldStop), and the reading goes on; a bad model= is kept for BadModel, not said.
  SettingsReader(const std::function<void(const std::string&)>& warn, SettingUser program,
                 bool keep_going = false)
      : warn_(warn), program_(static_cast<uint8_t>(program)), keep_going_(keep_going) {}

  // Never blocks. The file's next bytes; false once a Ctrl-Z ended the file (what follows it
  // is no part of the settings). A bad port or value throws run-time error 106, said first.
  bool Feed(std::string_view bytes) {
    for (char c : bytes) {
      if (static_cast<uint8_t>(c) == kCtrlZ) return false;
      Take(c);
    }
    return true;
  }
  // Never blocks. The settings, once the file has ended; throws as Feed does.
  Settings Finish() {
    switch (step_) {
      case Step::kByteOrderMark:
        if (mark_bytes_ > 0) Port(kByteOrderMark[0]);  // a mark cut short is no mark
        Port(static_cast<char>(kCtrlZ));               // no character at all
        break;
      case Step::kPort:
        Port(static_cast<char>(kCtrlZ));
        break;
      case Step::kRestOfPortLine:
      case Step::kBeforeSpeed:
      case Step::kSpeed:
        EndSpeed();  // no number at all is 0
        break;
      case Step::kRestOfSpeedLine:
        break;
      case Step::kSettings:
        EndSettingLine();
        break;
    }
    SayWarningsNotShown();
    return settings_;
  }
  // With keep_going, once the file has ended: whether varnel would stop on it, and the message
  // on the first model= that names no model (empty for none).
  bool WouldStop() const { return would_stop_; }
  const std::string& BadModel() const { return bad_model_; }

 private:
  enum class Step {
    kByteOrderMark,
    kPort,
    kRestOfPortLine,
    kBeforeSpeed,
    kSpeed,
    kRestOfSpeedLine,
    kSettings
  };

  void Take(char c) {
    // An LF right after a CR belongs to the CR's line end.
    const bool lf_after_cr = after_cr_ && c == static_cast<char>(kLf);
    after_cr_ = c == static_cast<char>(kCr);
    if (lf_after_cr) return;
    const bool line_end = c == static_cast<char>(kCr) || c == static_cast<char>(kLf);
    switch (step_) {
      case Step::kByteOrderMark:
        if (c == kByteOrderMark[mark_bytes_]) {
          if (++mark_bytes_ == kByteOrderMark.size()) step_ = Step::kPort;
          return;
        }
        if (mark_bytes_ > 0) Port(kByteOrderMark[0]);  // throws: no port
        Port(c);
        break;
      case Step::kPort:
        Port(c);
        break;
      case Step::kRestOfPortLine:
        if (line_end) step_ = Step::kBeforeSpeed;
        break;
      case Step::kBeforeSpeed:
        if (static_cast<uint8_t>(c) > 32) {
          speed_line_ = line_;
          speed_.Add(c);
          step_ = Step::kSpeed;
        }
        break;
      case Step::kSpeed:
        if (static_cast<uint8_t>(c) > 32) {
          speed_.Add(c);
        } else {
          EndSpeed();
          step_ = line_end ? Step::kSettings : Step::kRestOfSpeedLine;
        }
        break;
      case Step::kRestOfSpeedLine:
        if (line_end) step_ = Step::kSettings;
        break;
      case Step::kSettings:
        if (line_end) {
          EndSettingLine();
        } else {
          SettingByte(c);
        }
        break;
    }
    if (line_end) ++line_;
  }

  void Port(char c) {
    settings_.port_character = c;
    // Only COM1 and COM2 exist: any other port would wait for ever on nothing.
    if (c != '1' && c != '2') Fail(1, "the port must be 1 or 2");
    step_ = Step::kRestOfPortLine;
  }

  void EndSpeed() {
    try {
      settings_.line_speed = speed_.Value();
    } catch (const RunError&) {
      Fail(speed_line_, "the speed must be a whole number from -32768 to 32767");
    }
  }

  // A byte of a setting's line: its name up to the first "=", then its value; a comment's
  // bytes are passed over.
  void SettingByte(char c) {
    if (comment_) return;
    if (!equals_) {
      if (name_.Empty() && !IsBlank(c) && (c == '#' || c == ';')) {
        comment_ = true;
        return;
      }
      if (c == '=') {
        equals_ = true;
        return;
      }
      name_.Add(c);
    } else {
      value_.Add(c);
    }
  }

  void EndSettingLine() {
    const int number = line_;
    const bool blank = name_.Empty() && !equals_;
    const bool comment = comment_;
    const SettingRow* spec = nullptr;
    if (equals_ && !name_.Longer()) {
      const std::string name = Lower(name_.Text());
      for (const SettingRow& row : kSettingRows)
        if (name == row.name) spec = &row;
    }
    if (!blank && !comment && !spec) {
      // The line's text as it stands, up to its "=".
      if (++warnings_ <= kWarningsShown)
        warn_(std::string(kSettingsName) + " line " + std::to_string(number) +
              ": unknown setting " + QuotedName(name_.Text(), name_.Longer()) + " ignored");
    } else if (spec && (value_.Longer() || !ApplySetting(settings_, *spec, value_.Text()))) {
      BadValue(number, *spec);
    }
    name_.Clear();
    value_.Clear();
    equals_ = comment_ = false;
  }

  // A value that is none of its setting's: it stops the run, unless the setting is one that
  // stops only its users and this program is none; a model that is no model, for kolvar and
  // renum, is kept to be said and the PC-1360 stays.
  void BadValue(int line, const SettingRow& row) {
    const bool used = (row.users & program_) != 0;
    if (row.stops_only_its_users && !used) return;
    const std::string why = std::string(row.name) + " must be " + Hint(row);
    if (keep_going_ && row.kind == ValueKind::kModel) {
      if (bad_model_.empty()) bad_model_ = LineMessage(line, why);
      return;
    }
    Fail(line, why);
  }

  static std::string LineMessage(int line, const std::string& why) {
    return std::string(kSettingsName) + " line " + std::to_string(line) + ": " + why;
  }

  // Says why the file stops the run (and how many warnings were not shown), then stops it;
  // with keep_going only marks it.
  void Fail(int line, const std::string& why) {
    if (keep_going_) {
      would_stop_ = true;
      return;
    }
    warn_(LineMessage(line, why));
    SayWarningsNotShown();
    ThrowRunError(kErrInvalidNumber);
  }

  // How many lines that are no setting were not said, once the reading ends.
  void SayWarningsNotShown() {
    if (warnings_ > kWarningsShown)
      warn_(std::string(kSettingsName) + ": " + std::to_string(warnings_ - kWarningsShown) +
            " more lines that are no setting ignored");
  }

  std::function<void(const std::string&)> warn_;
  const uint8_t program_;  // SettingUser
  const bool keep_going_;
  bool would_stop_ = false;
  std::string bad_model_;
  Settings settings_;
  Step step_ = Step::kByteOrderMark;
  size_t mark_bytes_ = 0;
  bool after_cr_ = false;
  int line_ = 1;
  int speed_line_ = 2;
  IntegerRun speed_;
  TrimmedText name_, value_;
  bool equals_ = false;
  bool comment_ = false;
  int warnings_ = 0;
};

// Whether the bytes hold nothing but line ends and blanks (after a byte order mark), up to a
// Ctrl-Z, looked at as they come: false at the first byte that is something.
class NothingCheck {
 public:
  // False once the answer is known (something came, or a Ctrl-Z ended the file).
  bool Feed(std::string_view bytes) {
    for (char c : bytes) {
      if (mark_ < kByteOrderMark.size() && c == kByteOrderMark[mark_] && at_start_) {
        ++mark_;
        continue;
      }
      at_start_ = false;
      if (static_cast<uint8_t>(c) == kCtrlZ) return false;
      if (!IsBlank(c) && c != static_cast<char>(kCr) && c != static_cast<char>(kLf)) {
        nothing_ = false;
        return false;
      }
    }
    return true;
  }
  bool Nothing() const { return nothing_ && (mark_ == 0 || mark_ == kByteOrderMark.size()); }

 private:
  size_t mark_ = 0;
  bool at_start_ = true;
  bool nothing_ = true;
};

}  // namespace

Settings ParseSettings(std::string_view bytes, const std::function<void(const std::string&)>& warn,
                       SettingUser program) {
  SettingsReader reader(warn, program);
  reader.Feed(bytes);
  return reader.Finish();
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
  const std::string defaults = SettingsFileText(Settings{}, {});
  ReplacingFile replacement;
  if (int error = replacement.TryReplaceWith(kSettingsName, defaults, blank, blank,
                                             SourceSite::current())) {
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

// Feeds the file's bytes, a block at a time, to feed(bytes) until it gives false or the file
// ends; the file's status as opened into *status.
template <typename Feed>
void ReadSettingsFile(FileStatus* status, Feed&& feed) {
  HostFile file;
  file.Open(kSettingsName, FileAccess::kReadOnly, SourceSite::current());
  *status = file.StatusAtOpen();
  uint8_t block[4096];
  for (;;) {
    size_t got = file.Read(block, sizeof block, SourceSite::current());
    if (got == 0 || !feed(std::string_view(reinterpret_cast<const char*>(block), got))) break;
  }
  file.Close(SourceSite::current());
}

}  // namespace

Settings LoadSettings(SettingUser program) {
  if (!InputFileExists(kSettingsName) && !WriteDefaultSettings(nullptr)) return Settings{};
  FileStatus status;
  // A file of blank lines holds no settings: it is written anew with the defaults, as a
  // missing one is (a read-only one stops the run: it cannot be written).
  NothingCheck check;
  ReadSettingsFile(&status, [&](std::string_view bytes) { return check.Feed(bytes); });
  if (check.Nothing()) {
    if (!status.regular) ThrowRunError(kErrAccessDenied);
    if (!WriteDefaultSettings(&status)) return Settings{};
  }
  auto warn = [](const std::string& message) { SayOnStandardError(message); };
  SettingsReader reader(warn, program);
  ReadSettingsFile(&status, [&](std::string_view bytes) { return reader.Feed(bytes); });
  return reader.Finish();
}

std::vector<std::string_view> SettingNames() {
  std::vector<std::string_view> names;
  for (const SettingRow& row : kSettingRows) names.push_back(row.name);
  return names;
}

std::string SettingText(const Settings& settings, std::string_view name) {
  for (const SettingRow& row : kSettingRows) {
    if (row.name != name) continue;
    const int value = row.load(settings);
    const std::string text = row.kind == ValueKind::kWord ? std::string(row.words[value])
                             : row.kind == ValueKind::kModel
                                 ? std::string(basic::Models()[value]->ModelName())
                             : value < 0 ? std::string("none")
                                         : std::to_string(value);
    return std::string(row.name) + "=" + text;
  }
  return {};
}

std::string SettingsFileText(const Settings& settings, const std::vector<std::string_view>& names) {
  std::string text = std::string(1, settings.port_character) + "\r\n" +
                     std::to_string(settings.line_speed) + "\r\n";
  for (std::string_view name : names) text += SettingText(settings, name) + "\r\n";
  return text;
}

std::string SettingsHelp(SettingUser program, std::string_view indent) {
  // name=VALUES, padded to the longest of the program's, then what it does and its default.
  struct Entry {
    std::string spelling, help;
  };
  std::vector<Entry> entries;
  size_t widest = 0;
  const Settings defaults;
  for (const SettingRow& row : kSettingRows) {
    if (!(row.users & static_cast<uint8_t>(program))) continue;
    std::string spelling(row.name);
    spelling += "=";
    if (row.kind == ValueKind::kModel) {
      spelling += "NAME";  // the names are many: the manual page lists them
    } else if (row.kind == ValueKind::kWord) {
      // Built by appending: g++ 12 -O3 warns falsely about "literal" + std::string.
      for (size_t i = 0; i < row.words.size() && !row.words[i].empty(); ++i)
        spelling.append(i == 0 ? "" : "|").append(row.words[i]);
    } else {
      spelling += std::to_string(row.lowest) + "-" + std::to_string(row.highest) +
                  (row.kind == ValueKind::kNumberOrNone ? "|none" : "");
    }
    const std::string value = SettingText(defaults, row.name).substr(row.name.size() + 1);
    widest = std::max(widest, spelling.size());
    entries.push_back({spelling, std::string(row.help) + " (" + value + ")"});
  }
  std::string help;
  for (const Entry& entry : entries)
    help += std::string(indent) + entry.spelling +
            std::string(widest + 2 - entry.spelling.size(), ' ') + entry.help + "\n";
  return help;
}

CableSettings ReadCableSettings() {
  // The whole file, as varnel reads it (the reader keeps a few bytes of a line, whatever its
  // length), so that the charset is the one varnel sends with.
  CableSettings read;
  FileStatus status;
  if (!StatusOf(kSettingsName, &status) || !status.regular) return read;
  HostFile file;
  if (file.TryOpen(kSettingsName, FileAccess::kReadOnly) != 0 || !file.IsRegular()) return read;
  SettingsReader reader([](const std::string&) {}, SettingUser::kReaders, /*keep_going=*/true);
  try {
    uint8_t block[4096];
    for (;;) {
      size_t got = file.Read(block, sizeof block, SourceSite::current());
      if (got == 0 || !reader.Feed(std::string_view(reinterpret_cast<const char*>(block), got)))
        break;
    }
  } catch (const RunError&) {
    return read;  // a file that cannot be read: the defaults
  }
  const Settings settings = reader.Finish();
  read.bad_model = reader.BadModel();
  read.model = settings.model;
  if (!reader.WouldStop()) {
    read.charset = settings.charset;
    read.drop_remarks = settings.drop_remarks;
  }
  return read;
}

void SayCableSettings(const CableSettings& cable) {
  if (!cable.bad_model.empty()) SayOnStandardError(cable.bad_model);
  if (std::string note = CodesNote(cable.charset, *cable.model); !note.empty())
    SayOnStandardError(note);
}

std::string CodesNote(basic::Charset charset, const basic::Machine& model) {
  if (charset == basic::Charset::kNone || model.CharactersKnown()) return {};
  Settings settings;
  settings.charset = charset;
  return std::string(kSettingsName) + ": " + SettingText(settings, "charset") + " sends " +
         basic::Pc1360().TheName() + "'s codes, not confirmed for " + model.TheName();
}

}  // namespace pc
