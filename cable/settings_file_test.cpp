#include "cable/settings_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "base/run_error.hpp"
#include "basic/pc1350.hpp"
#include "tests/temp_dir.hpp"

namespace pc {
namespace {

struct Read {
  Settings settings;
  std::vector<std::string> warnings;
};

Read ReadOf(std::string_view bytes) {
  Read read;
  read.settings =
      ParseSettings(bytes, [&](const std::string& message) { read.warnings.push_back(message); });
  return read;
}

TEST(Settings, TheTwoSpecifiedLinesWithAnyLineEnd) {
  for (std::string_view bytes :
       {"2\r\n9600\r\n", "2\n9600\n", "2\r9600\r", "2\n9600", "2x\n9600"}) {
    Read read = ReadOf(bytes);
    EXPECT_EQ(read.settings.port_character, '2') << bytes;
    EXPECT_EQ(read.settings.line_speed, 9600) << bytes;
    EXPECT_TRUE(read.warnings.empty());
    EXPECT_EQ(read.settings.handshake, Handshake::kStatus);
    EXPECT_EQ(read.settings.char_delay_ms, 0);
    EXPECT_EQ(read.settings.send_eof, std::nullopt);
    EXPECT_EQ(read.settings.receive_eof, std::optional<uint8_t>(26));
    EXPECT_EQ(read.settings.receive_idle_s, 10);
  }
  // The number may come from a later line; a byte order mark before the port is skipped.
  EXPECT_EQ(ReadOf("1\r\n\r\n  \r\n300\r\n").settings.line_speed, 300);
  EXPECT_EQ(ReadOf("\xEF\xBB\xBF"
                   "2\r\n600\r\n")
                .settings.port_character,
            '2');
  EXPECT_EQ(ReadOf("\xEF\xBB\xBF"
                   "2\r\n600\r\n")
                .settings.line_speed,
            600);
}

// A port that does not exist would wait for ever on nothing: it stops the run, said with the
// file's line.
TEST(Settings, APortOtherThan1Or2StopsWithError106) {
  // A blank before the 1 is not skipped, and an empty text does not fall back to the default port
  // '1'. Only one byte order mark is skipped: the second one's first byte is taken as the port
  // character.
  for (std::string_view bytes : {"0\r\n1200\r\n", "3\r\n1200\r\n", " 1\r\n1200\r\n", "",
                                 "\xEF\xBB\xBF\xEF\xBB\xBF"
                                 "1\r\n"}) {
    std::vector<std::string> warnings;
    try {
      ParseSettings(bytes, [&](const std::string& message) { warnings.push_back(message); });
      ADD_FAILURE() << "accepted: " << bytes;
    } catch (const RunError& error) {
      EXPECT_EQ(error.code, kErrInvalidNumber);
    }
    EXPECT_EQ(warnings, std::vector<std::string>{"varnel.ini line 1: the port must be 1 or 2"});
  }
}

TEST(Settings, WarningsShowControlCharactersAsEscapes) {
  // The name starts with ESC and ends with DEL; the message must spell both out, so that printing
  // it cannot clear a terminal.
  Read read = ReadOf("1\r\n1200\r\n\x1B[2Jname\x7F=1\r\n");
  ASSERT_EQ(read.warnings.size(), 1u);
  EXPECT_EQ(read.warnings[0], "varnel.ini line 3: unknown setting \"\\x1B[2Jname\\x7F\" ignored");
}

TEST(Settings, OptionalSettingsFromTheLineAfterTheSpeed) {
  Read read = ReadOf(
      "1\n1200\n"
      "# a comment\n"
      "; another\n"
      "\n"
      "  Handshake = XON  \n"
      "char_delay=4\r\n"
      "LINE_DELAY =100\r"
      "send_eof=26\n"
      "receive_eof=None\n"
      "receive_idle=0\n"
      "char_delay=8\n"  // the last one holds
      "frob=1\n"
      "no equals sign here\n");
  EXPECT_EQ(read.settings.handshake, Handshake::kXon);
  EXPECT_EQ(read.settings.char_delay_ms, 8);
  EXPECT_EQ(read.settings.line_delay_ms, 100);
  EXPECT_EQ(read.settings.send_eof, std::optional<uint8_t>(26));
  // The default is 26, so an empty value here proves that "None" was read.
  EXPECT_EQ(read.settings.receive_eof, std::nullopt);
  EXPECT_EQ(read.settings.receive_idle_s, 0);
  EXPECT_EQ(read.warnings, (std::vector<std::string>{
                               "varnel.ini line 13: unknown setting \"frob\" ignored",
                               "varnel.ini line 14: unknown setting \"no equals sign here\" "
                               "ignored",
                           }));
  // A Ctrl-Z ends the file; what follows it is no setting.
  EXPECT_EQ(ReadOf("1\n1200\nchar_delay=5\x1A\nchar_delay=x\n").settings.char_delay_ms, 5);
}

TEST(Settings, BadValuesStopWithError106) {
  // char_delay=1001 is one above its highest value and send_eof=256 one above what a byte holds.
  // Digits followed by other text and the &H form are refused too, and a good line before the bad
  // one does not save the run.
  for (std::string_view line :
       {"handshake=rts", "char_delay=1001", "char_delay=-1", "char_delay=", "char_delay=4ms",
        "line_delay=10001", "send_eof=256", "send_eof=&H1A", "receive_eof=nothing",
        "receive_idle=3601", "handshake=xon\nchar_delay=x"}) {
    std::string bytes = "1\n1200\n" + std::string(line) + "\n";
    try {
      ReadOf(bytes);
      // Without this, a value wrongly accepted would pass unnoticed, as the other check runs only
      // in the handler.
      ADD_FAILURE() << line;
    } catch (const RunError& error) {
      EXPECT_EQ(error.code, kErrInvalidNumber) << line;
    }
  }
}

// A value that stops the run is said with its line and what the setting takes.
TEST(Settings, ABadValueIsSaidWithItsLine) {
  struct Case {
    std::string bytes, said;
  } cases[] = {
      {"1\n1200\n\ncheck=maybe\n", "varnel.ini line 4: check must be on or off"},
      {"1\n1200\nchar_delay=" + std::string(100, '9') + "\n",
       "varnel.ini line 3: char_delay must be a number from 0 to 1000"},
      {"1\n\nfast\n", "varnel.ini line 3: the speed must be a whole number from -32768 to 32767"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> warnings;
    EXPECT_THROW(
        ParseSettings(c.bytes, [&](const std::string& message) { warnings.push_back(message); }),
        RunError);
    EXPECT_EQ(warnings, std::vector<std::string>{c.said}) << c.bytes;
  }
}

// However many lines are no setting, 20 are said, then how many more; a long name is shown
// cut at 40 bytes. The reading keeps what a line needs only: blanks around a value, however
// many, change nothing.
TEST(Settings, ManyOrLongLinesThatAreNoSetting) {
  std::string bytes = "1\n1200\n" + std::string(5 << 20, 'n') +
                      "=1\nline_delay=" + std::string(100000, ' ') + "7" +
                      std::string(100000, '\t') + "\n";
  for (int i = 0; i < 200000; ++i) bytes.append("x").append(std::to_string(i)).append("=1\n");
  Read read = ReadOf(bytes);
  EXPECT_EQ(read.settings.line_delay_ms, 7);
  // 20 single messages and the closing count. The long name and x0 to x199999 make 200001 unknown
  // lines; less the 20 said, 199981 remain.
  ASSERT_EQ(read.warnings.size(), 21u);
  EXPECT_EQ(
      read.warnings[0],
      std::string("varnel.ini line 3: unknown setting \"").append(40, 'n').append("...\" ignored"));
  EXPECT_EQ(read.warnings[1], "varnel.ini line 5: unknown setting \"x0\" ignored");
  EXPECT_EQ(read.warnings[20], "varnel.ini: 199981 more lines that are no setting ignored");
}

// kolvar's look at the charset: the whole file as varnel reads it, however large, and
// silently: a missing file is not made, and a file that would stop varnel means none.
TEST(Settings, TheCableCharsetIsReadAsVarnelReadsIt) {
  testing::TempDir dir;
  struct Case {
    const char* what;
    std::string file;  // none: no file
    basic::Charset charset;
  } cases[] = {
      {"no file", "", basic::Charset::kNone},
      {"after a long comment",
       "1\r\n1200\r\n#" + std::string(2 << 20, 'x') + "\r\ncharset=utf8\r\n",
       basic::Charset::kUtf8},
      {"after long lines that are no setting",
       "1\r\n1200\r\n" + std::string(3 << 20, 'n') + "=1\r\ncharset=ascii\r\n",
       basic::Charset::kAscii},
      {"after a Ctrl-Z", "1\r\n1200\r\n\x1A\r\ncharset=utf8\r\n", basic::Charset::kNone},
      {"a port that would stop varnel", "3\r\n1200\r\ncharset=utf8\r\n", basic::Charset::kNone},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("varnel.ini");
    if (!c.file.empty()) testing::WriteFile("varnel.ini", c.file);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadCableSettings().charset, c.charset) << c.what;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.what;
    EXPECT_EQ(testing::Exists("varnel.ini"), !c.file.empty()) << c.what;
  }
}

// A file the table writes (the default file, harlix's advice) reads back as the settings it
// was made of, and the --help of each program lists every setting it reads, none twice.
TEST(Settings, TheTableWritesAndListsItsSettings) {
  Settings settings;
  settings.port_character = '2';
  settings.line_speed = 300;
  settings.handshake = Handshake::kCts;
  settings.line_delay_ms = 60;
  settings.send_eof = std::nullopt;
  settings.receive_eof = 3;
  settings.check = false;
  settings.charset = basic::Charset::kAscii;
  settings.model = &basic::Pc1450();
  settings.drop_remarks = true;
  const std::vector<std::string_view> names = SettingNames();
  Read read = ReadOf(SettingsFileText(settings, names));
  EXPECT_TRUE(read.warnings.empty());
  EXPECT_EQ(read.settings.port_character, '2');
  EXPECT_EQ(read.settings.line_speed, 300);
  EXPECT_EQ(read.settings.handshake, Handshake::kCts);
  EXPECT_EQ(read.settings.line_delay_ms, 60);
  EXPECT_EQ(read.settings.send_eof, std::nullopt);
  EXPECT_EQ(read.settings.receive_eof, 3);
  EXPECT_FALSE(read.settings.check);
  EXPECT_EQ(read.settings.charset, basic::Charset::kAscii);
  EXPECT_EQ(read.settings.model, &basic::Pc1450());
  EXPECT_TRUE(read.settings.drop_remarks);
  EXPECT_EQ(SettingText(settings, "remarks"), "remarks=drop");
  EXPECT_EQ(SettingText(settings, "model"), "model=1450");
  EXPECT_EQ(SettingsFileText(Settings{}, {}), "1\r\n1200\r\n");
  EXPECT_EQ(SettingText(settings, "handshake"), "handshake=cts");
  const std::string help =
      SettingsHelp(SettingUser::kVarnel, "  ") + SettingsHelp(SettingUser::kEmpfang, "  ");
  for (std::string_view name : names)
    EXPECT_NE(help.find("  " + std::string(name) + "="), std::string::npos) << name;
  EXPECT_NE(SettingsHelp(SettingUser::kEmpfang, "").find("receive_idle=0-3600"), std::string::npos);
  EXPECT_EQ(SettingsHelp(SettingUser::kEmpfang, "").find("handshake"), std::string::npos);
}

// model= names the pocket computer: each model by its name, "PC-" before it or not, in any
// case. A name of no model stops varnel with 106, is passed over by empfang (which takes a
// program as it comes), and for kolvar and renum is kept to be said once while the PC-1360
// is used and the other settings still count.
TEST(Settings, TheModelByItsName) {
  struct Case {
    const char* value;
    const basic::Machine* model;  // none: no model
  } cases[] = {
      {"1360", &basic::Pc1360()},
      {"1350", &basic::Pc1350()},
      {"PC-2500", &basic::Pc2500()},
      {"pc-1450", &basic::Pc1450()},
      {"1475", &basic::Pc1475()},
      {"1470u", &basic::Pc1470U()},
      {" PC-1360K ", &basic::Pc1360K()},
      {"1365", &basic::Pc1365()},
      {"1365K", &basic::Pc1365K()},
      {"1351", nullptr},
      {"PC-", nullptr},
      {"PC1350", nullptr},
      {"", nullptr},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    const std::string file = "1\r\n1200\r\ncharset=utf8\r\nmodel=" + std::string(c.value) + "\r\n";
    std::vector<std::string> warnings;
    auto warn = [&](const std::string& message) { warnings.push_back(message); };
    const std::string why =
        "varnel.ini line 4: model must be one of 1360, 1350, 2500, 1450, 1475, 1470U, 1360K, "
        "1365 or 1365K";
    if (c.model) {
      EXPECT_EQ(ParseSettings(file, warn).model, c.model) << c.value;
    } else {
      try {
        ParseSettings(file, warn);
        ADD_FAILURE() << "accepted: " << c.value;
      } catch (const RunError& error) {
        EXPECT_EQ(error.code, kErrInvalidNumber);
      }
      EXPECT_EQ(warnings, std::vector<std::string>{why}) << c.value;
      warnings.clear();
      const Settings empfang = ParseSettings(file, warn, SettingUser::kEmpfang);
      EXPECT_EQ(empfang.charset, basic::Charset::kUtf8) << c.value;
      EXPECT_TRUE(warnings.empty()) << c.value;
    }
    testing::WriteFile("varnel.ini", file);
    const CableSettings cable = ReadCableSettings();
    EXPECT_EQ(cable.model, c.model ? c.model : &basic::Pc1360()) << c.value;
    EXPECT_EQ(cable.charset, basic::Charset::kUtf8) << c.value;
    EXPECT_EQ(cable.bad_model, c.model ? "" : why) << c.value;
  }
  // A value that would stop varnel means no charset for kolvar; the model still counts.
  testing::WriteFile("varnel.ini", "1\r\n1200\r\ncharset=utf8\r\nhandshake=x\r\nmodel=1350\r\n");
  EXPECT_EQ(ReadCableSettings().model, &basic::Pc1350());
  EXPECT_EQ(ReadCableSettings().charset, basic::Charset::kNone);
  // The PC-1360's codes sent for a model whose own are not known, said once by the caller.
  EXPECT_EQ(CodesNote(basic::Charset::kUtf8, basic::Pc1350()),
            "varnel.ini: charset=utf8 sends the PC-1360's codes, not confirmed for the PC-1350");
  EXPECT_EQ(CodesNote(basic::Charset::kNone, basic::Pc1350()), "");
  EXPECT_EQ(CodesNote(basic::Charset::kAscii, basic::Pc1475()), "");
}

TEST(Settings, LoadCreatesTheTwoLineFileWhenMissing) {
  testing::TempDir dir;
  Settings settings = LoadSettings(SettingUser::kVarnel);
  EXPECT_EQ(settings.port_character, '1');
  EXPECT_EQ(settings.line_speed, 1200);
  EXPECT_EQ(testing::ReadFile("varnel.ini"), "1\r\n1200\r\n");
}

}  // namespace
}  // namespace pc
