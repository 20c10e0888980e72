#include "cable/settings_file.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "base/run_error.hpp"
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
  for (std::string_view line :
       {"handshake=rts", "char_delay=1001", "char_delay=-1", "char_delay=", "char_delay=4ms",
        "line_delay=10001", "send_eof=256", "send_eof=&H1A", "receive_eof=nothing",
        "receive_idle=3601", "handshake=xon\nchar_delay=x"}) {
    std::string bytes = "1\n1200\n" + std::string(line) + "\n";
    try {
      ReadOf(bytes);
      ADD_FAILURE() << line;
    } catch (const RunError& error) {
      EXPECT_EQ(error.code, kErrInvalidNumber) << line;
    }
  }
}

TEST(Settings, LoadCreatesTheTwoLineFileWhenMissing) {
  testing::TempDir dir;
  Settings settings = LoadSettings();
  EXPECT_EQ(settings.port_character, '1');
  EXPECT_EQ(settings.line_speed, 1200);
  EXPECT_EQ(testing::ReadFile("varnel.ini"), "1\r\n1200\r\n");
}

}  // namespace
}  // namespace pc
