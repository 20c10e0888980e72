// The "varnel.ini" reader: any content gives settings or run-time error 106, never anything
// else, and the same ones that the rules, applied literally here, give: after a byte order
// mark, the port character is the first character and must be 1 or 2, the speed the number
// after line 1, then name=value lines. The names come from the settings' table (an input that
// starts with 0x01 writes a name as 0x01 and its place there); the values are read by the
// rules here, so that a new setting without its rule here fails within a short run.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.hpp"
#include "basic/models.hpp"
#include "cable/settings_file.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

struct Expected {
  bool valid = true;  // false: run-time error 106
  int speed = 0;
  std::vector<std::pair<std::string, std::string>> settings;  // in order
  int warnings = 0;
};

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

std::string Trim(const std::string& text) {
  size_t start = 0, end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(start, end - start);
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

Expected ExpectedOf(std::string bytes) {
  Expected want;
  bytes = bytes.substr(0, bytes.find('\x1A'));
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  if (bytes.empty() || (bytes[0] != '1' && bytes[0] != '2')) return {.valid = false};
  size_t i = 0;
  auto skip_line_end = [&] {
    if (i < bytes.size() && bytes[i] == '\r') {
      ++i;
      if (i < bytes.size() && bytes[i] == '\n') ++i;
    } else if (i < bytes.size() && bytes[i] == '\n') {
      ++i;
    }
  };
  auto skip_line = [&] {
    while (i < bytes.size() && !IsLineEnd(bytes[i])) ++i;
    skip_line_end();
  };
  skip_line();  // line 1: the port character and whatever follows it
  while (i < bytes.size() && static_cast<uint8_t>(bytes[i]) <= 32) ++i;
  std::string run;
  while (i < bytes.size() && static_cast<uint8_t>(bytes[i]) > 32) run.push_back(bytes[i++]);
  if (!run.empty()) {
    size_t start = (run[0] == '+' || run[0] == '-') ? 1 : 0;
    if (start == run.size()) return {.valid = false};
    long value = 0;
    for (size_t k = start; k < run.size(); ++k) {
      if (run[k] < '0' || run[k] > '9') return {.valid = false};
      value = std::min(value * 10 + (run[k] - '0'), 100000L);
    }
    if (run[0] == '-') value = -value;
    if (value < -32768 || value > 32767) return {.valid = false};
    want.speed = static_cast<int>(value);
  }
  skip_line();
  static const std::vector<std::string_view> kNames = pc::SettingNames();
  while (i < bytes.size()) {
    std::string line;
    while (i < bytes.size() && !IsLineEnd(bytes[i])) line.push_back(bytes[i++]);
    skip_line_end();
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    size_t equals = line.find('=');
    std::string name = Lower(Trim(line.substr(0, equals)));
    if (equals == std::string::npos ||
        std::find(kNames.begin(), kNames.end(), name) == kNames.end()) {
      ++want.warnings;
      continue;
    }
    want.settings.emplace_back(name, Trim(line.substr(equals + 1)));
  }
  return want;
}

// The value as the rules read it, or nothing for one that must stop the run.
std::optional<int> ValueOf(const std::string& name, const std::string& text) {
  if (name == "handshake") {
    std::string word = Lower(text);
    if (word == "status") return 0;
    if (word == "cts") return 1;
    if (word == "xon") return 2;
    if (word == "none") return 3;
    return std::nullopt;
  }
  if (name == "charset") {
    std::string word = Lower(text);
    if (word == "none") return 0;
    if (word == "utf8") return 1;
    if (word == "ascii") return 2;
    return std::nullopt;
  }
  if (name == "remarks") {
    std::string word = Lower(text);
    if (word == "keep") return 0;
    if (word == "drop") return 1;
    return std::nullopt;
  }
  if (name == "check") {
    std::string word = Lower(text);
    if (word == "on") return 1;
    if (word == "off") return 0;
    return std::nullopt;
  }
  if (name == "model") {
    // The models in the order of their table, "PC-" before one or not, in any case.
    static const char* const kModels[] = {"1360",  "1350",  "2500", "1450", "1475",
                                          "1470u", "1360k", "1365", "1365k"};
    std::string word = Lower(text);
    if (word.size() > 3 && word.rfind("pc-", 0) == 0) word.erase(0, 3);
    for (size_t place = 0; place < std::size(kModels); ++place)
      if (word == kModels[place]) return static_cast<int>(place);
    return std::nullopt;
  }
  const bool eof = name == "send_eof" || name == "receive_eof";
  const int highest = eof                      ? 255
                      : name == "char_delay"   ? 1000
                      : name == "line_delay"   ? 10000
                      : name == "receive_idle" ? 3600
                                               : -1;
  // A setting of the table without its rule here: the rules must be told of it.
  pc::fuzz::Require(highest >= 0, "a setting the fuzz target has no rule for");
  if (eof && Lower(text) == "none") return -1;
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int value = std::stoi(text);
  if (value > highest) return std::nullopt;
  return value;
}

// An input that starts with the byte 0x01 writes each setting's name as 0x01 and its place in
// the settings' table, so that every setting, also one added later, is reached at once; any
// other input is the file's bytes as they are.
std::string FileOf(std::string_view input) {
  static const std::vector<std::string_view> kNames = pc::SettingNames();
  if (input.empty() || input[0] != '\x01') return std::string(input);
  std::string file;
  for (size_t i = 1; i < input.size(); ++i) {
    if (input[i] == '\x01' && i + 1 < input.size()) {
      file += kNames[static_cast<uint8_t>(input[++i]) % kNames.size()];
    } else {
      file += input[i];
    }
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pc;
  std::string bytes = FileOf(std::string_view(reinterpret_cast<const char*>(data), size));
  Expected want = ExpectedOf(bytes);
  // The last of a name holds; every value on the way must be good.
  pc::Settings expected;
  for (const auto& [name, text] : want.settings) {
    std::optional<int> value = ValueOf(name, text);
    if (!value) want.valid = false;
    if (name == "handshake" && value) expected.handshake = static_cast<Handshake>(*value);
    if (name == "char_delay" && value) expected.char_delay_ms = *value;
    if (name == "line_delay" && value) expected.line_delay_ms = *value;
    if (name == "receive_idle" && value) expected.receive_idle_s = *value;
    if (name == "check" && value) expected.check = *value == 1;
    if (name == "charset" && value) expected.charset = static_cast<basic::Charset>(*value);
    if (name == "model" && value) expected.model = basic::Models()[*value];
    if (name == "remarks" && value) expected.drop_remarks = *value == 1;
    if (name == "send_eof" && value)
      expected.send_eof = *value < 0 ? std::nullopt : std::optional<uint8_t>(*value);
    if (name == "receive_eof" && value)
      expected.receive_eof = *value < 0 ? std::nullopt : std::optional<uint8_t>(*value);
  }
  int warnings = 0;
  pc::Settings got;
  try {
    got = ParseSettings(bytes, [&](const std::string&) { ++warnings; });
  } catch (const RunError& error) {
    fuzz::Require(error.code == kErrInvalidNumber && !want.valid, "unexpected run-time error");
    return 0;
  }
  fuzz::Require(want.valid, "a bad number was accepted");
  char want_port = bytes[bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0];
  fuzz::Require(got.port_character == want_port, "port character differs");
  fuzz::Require(got.line_speed == want.speed, "speed differs");
  // At most 20 lines are said, then one line with how many more.
  int want_warnings = want.warnings > 20 ? 21 : want.warnings;
  fuzz::Require(warnings == want_warnings, "warnings differ");
  fuzz::Require(got.handshake == expected.handshake &&
                    got.char_delay_ms == expected.char_delay_ms &&
                    got.line_delay_ms == expected.line_delay_ms &&
                    got.receive_idle_s == expected.receive_idle_s && got.check == expected.check &&
                    got.charset == expected.charset && got.send_eof == expected.send_eof &&
                    got.receive_eof == expected.receive_eof && got.model == expected.model &&
                    got.drop_remarks == expected.drop_remarks,
                "settings differ");
  return 0;
}
