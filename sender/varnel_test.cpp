// varnel in-process, with a simulated pocket computer on a test clock, in this order: the
// settings file and the screen; keys, a device that stops and run-time errors during a
// transfer; the pacing by each handshake and delay; the notes before a program is sent; and
// the charset.
#include "sender/varnel.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "basic/checks.hpp"
#include "basic/pc1360.hpp"
#include "doubles/pocket_computer.hpp"
#include "doubles/scripted_console.hpp"
#include "serial/pc/virtual_pc.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::varnel {
namespace {

using serial::PocketComputer;
using serial::PocketMode;
using testing::Exists;
using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;
using testing::WriteFile;

// A varnel run against simulated pocket computers on COM1 and COM2.
struct VarnelRig : testing::SerialRig {
  explicit VarnelRig(PocketMode mode = PocketMode::kLoadingProgram) : SerialRig(mode) {}
  std::string Run(std::vector<std::string> arguments) {
    return SerialRig::Run(RunVarnel, std::move(arguments));
  }
};

TEST(Varnel, MissingSettingsAreCreatedAndCom1At1200IsUsed) {
  TempDir dir;
  WriteFile("P.BAS", std::string(100, 'x'));
  VarnelRig rig;
  EXPECT_EQ(rig.Run({"P.BAS"}),
            "\fvarnel.exe P.BAS \n"
            "COM 1 open!\n"
            "Waiting for Pocket Computer.\n"
            "Sending file P.BAS...........fertig.\n");
  EXPECT_EQ(rig.exit_code, 0);
  EXPECT_EQ(ReadFile("varnel.ini"), "1\r\n1200\r\n");
  EXPECT_EQ(rig.com1.SentText(), std::string(100, 'x'));
  EXPECT_EQ(rig.com1.SentBytes()[0].divisor, 96);  // 1200 baud
  EXPECT_FALSE(rig.com2.Attached());
  // Paced by the line: a hundred characters of 10 bits at 1200 baud.
  EXPECT_GE(rig.clock.Now(), std::chrono::milliseconds(100 * 10 * 1000 / 1200 - 10));
}

TEST(Varnel, SettingsFileVariants) {
  struct Case {
    std::string ini;
    std::string port_line;
    int com2_divisor;  // 0: COM2 not used
    int com1_divisor;
  } cases[] = {
      {"2\r\n9600\r\n", "COM 2 open!", 12, 0},
      {"2xyz\r\n2400\r\n", "COM 2 open!", 48, 0},
      {"1\r\n\r\n  \r\n300\r\n", "COM 1 open!", 0, 384},  // the number may come later
      {"1\r\n", "COM 1 open!", 0, 12},                    // no number: 0, which is 9600
      {"1\r\n75\r\n", "COM 1 open!", 0, 12},              // unknown speed: 9600
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile("varnel.ini", c.ini);
    WriteFile("P.BAS", "10 END\r\n");
    VarnelRig rig;
    std::string screen = rig.Run({"P.BAS"});
    EXPECT_NE(screen.find(c.port_line), std::string::npos) << c.ini;
    if (c.com2_divisor) {
      EXPECT_EQ(rig.com2.SentBytes()[0].divisor, c.com2_divisor) << c.ini;
      EXPECT_EQ(rig.com2.SentText(), "10 END\r\n");
      EXPECT_FALSE(rig.com1.Attached());
    } else {
      EXPECT_EQ(rig.com1.SentBytes()[0].divisor, c.com1_divisor) << c.ini;
      EXPECT_EQ(rig.com1.SentText(), "10 END\r\n");
    }
    EXPECT_EQ(ReadFile("varnel.ini"), c.ini);
  }
}

TEST(Varnel, BadSettingsStopBeforeTheScreenIsCleared) {
  TempDir dir;
  WriteFile("varnel.ini", "1\r\nfast\r\n");
  VarnelRig rig;
  std::string screen = rig.Run({"P.BAS"});
  EXPECT_EQ(rig.exit_code, 106);
  EXPECT_EQ(screen.substr(0, 18), "Runtime error 106 ");
}

// A settings file of blank lines is written anew with the defaults, one that Notepad saved
// with a byte order mark is read, and a port that does not exist stops the run before the
// screen is cleared.
TEST(Varnel, SettingsFilesThatWindowsEditorsWriteAndPortsThatDoNotExist) {
  struct Case {
    std::string settings;
    int exit_code;
    std::string settings_after;
  };
  const Case cases[] = {
      {"", 0, "1\r\n1200\r\n"},
      {"\r\n  \r\n\n", 0, "1\r\n1200\r\n"},
      {"\xEF\xBB\xBF"
       "2\r\n9600\r\n",
       0,
       "\xEF\xBB\xBF"
       "2\r\n9600\r\n"},
      {"0\r\n1200\r\n", 106, "0\r\n1200\r\n"},
      {"3\r\n1200\r\n", 106, "3\r\n1200\r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile("varnel.ini", c.settings);
    VarnelRig rig;
    std::string screen = rig.Run({"NONE.BAS"});
    EXPECT_EQ(rig.exit_code, c.exit_code) << c.settings;
    EXPECT_EQ(ReadFile("varnel.ini"), c.settings_after);
    if (c.exit_code == 0) {
      EXPECT_NE(screen.find(c.settings_after[0] == '\xEF' ? "COM 2 open!" : "COM 1 open!"),
                std::string::npos)
          << screen;
    } else {
      EXPECT_EQ(screen.substr(0, 21), "Runtime error 106 at ") << screen;
      EXPECT_FALSE(rig.com1.Attached());
    }
  }
}

TEST(Varnel, ProgressLines) {
  TempDir dir;
  WriteFile("A.BAS", std::string(105, 'a'));
  WriteFile("E.BAS", "");
  VarnelRig rig;
  EXPECT_EQ(rig.Run({"A.BAS", "NONE.BAS", "E.BAS"}),
            "\fvarnel.exe A.BAS NONE.BAS E.BAS \n"
            "COM 1 open!\n"
            "Waiting for Pocket Computer.\n"
            "Sending file A.BAS..........fertig.\n"  // its own "." and 9 dots
            "File NONE.BAS not found!\n"
            "fertig.\n");
}

TEST(Varnel, KeyDuringTheSecondFileEndsItAndTheThird) {
  TempDir dir;
  std::string program = "10 PRINT A\r\n20 GOTO 10\r\n";
  WriteFile("A.BAS", program);
  WriteFile("B.BAS", program);
  WriteFile("C.BAS", program);
  VarnelRig rig;
  rig.com1.SetStoreTime(std::chrono::milliseconds(50));
  rig.console.on_keyboard_look = [&] {
    if (rig.com1.Received().size() == program.size() + 5 && rig.console.KeysLeft() == 0)
      rig.console.PressKey('q');
  };
  std::string screen = rig.Run({"A.BAS", "B.BAS", "C.BAS"});
  EXPECT_EQ(rig.com1.SentText().size(), program.size() + 6);  // at most one more byte
  EXPECT_NE(screen.find("Sending file B.BAS...fertig.\nfertig.\n"), std::string::npos) << screen;
  EXPECT_EQ(rig.console.KeysLeft(), 1u);  // the key is left for the command line
}

TEST(Varnel, DeviceThatStopsWorkingEndsTheRunWithExitCode1) {
  TempDir dir;
  WriteFile("P.BAS", std::string(100, 'p'));
  WriteFile("Q.BAS", "10 END\r\n");
  VarnelRig rig;
  rig.com1.on_send = [&](uint8_t) {
    if (rig.com1.SentBytes().size() == 30) rig.com1.StopWorking();
  };
  // The port never shows ready again: the wait lasts until a key.
  rig.console.on_keyboard_look = [&] {
    if (rig.clock.Now() > std::chrono::seconds(10) && rig.console.KeysLeft() == 0)
      rig.console.PressKey(' ');
  };
  std::string screen = rig.Run({"P.BAS", "Q.BAS"});
  EXPECT_EQ(rig.com1.SentText(), std::string(30, 'p'));
  EXPECT_NE(screen.find("Sending file P.BAS....fertig.\nfertig.\n"), std::string::npos) << screen;
  EXPECT_EQ(rig.exit_code, 1);
}

TEST(Varnel, NeverReadyWaitsForAKeyThenSendsOneByte) {
  TempDir dir;
  WriteFile("P.BAS", "10 END\r\n");
  VarnelRig rig(PocketMode::kNeverReady);
  rig.console.on_keyboard_look = [&] {
    if (rig.clock.Now() > std::chrono::seconds(60) && rig.console.KeysLeft() == 0)
      rig.console.PressKey(27);
  };
  std::string screen = rig.Run({"P.BAS"});
  EXPECT_EQ(rig.com1.SentText(), "1");
  EXPECT_NE(screen.find("Sending file P.BAS..fertig.\n"), std::string::npos) << screen;
  // The wait rested between its questions instead of asking without a pause.
  EXPECT_GT(rig.clock.Now(), std::chrono::seconds(60));
}

TEST(Varnel, RunTimeErrorWhileSendingGivesThePortBack) {
  TempDir dir;
  WriteFile("P.BAS", std::string(200000, 'p'));
  VarnelRig rig;
  uint8_t mask_before = rig.pc.PortIn(0x21);
  // The file is cut while it is being sent: the next block cannot be read.
  rig.com1.on_send = [&](uint8_t) {
    if (rig.com1.SentBytes().size() == 10) {
      std::filesystem::resize_file("P.BAS", 5);
    }
  };
  std::string screen = rig.Run({"P.BAS"});
  EXPECT_EQ(rig.exit_code, 100);
  EXPECT_NE(screen.find("Runtime error 100 at "), std::string::npos);
  EXPECT_EQ(rig.pc.GetVector(0x0C), serial::VirtualPc::DefaultVector(0x0C));
  EXPECT_EQ(rig.pc.PortIn(0x21), mask_before);
  EXPECT_EQ(rig.pc.PortIn(0x3F9), 0x00);  // IER as it was: no interrupt reaches the old handler
  EXPECT_EQ(rig.pc.PortIn(0x3FC), 0x00);
}

TEST(Varnel, NoArgumentsAsksOnTheNextLine) {
  TempDir dir;
  WriteFile("P.BAS", "AB");
  VarnelRig rig;
  rig.console.Answer("P.BAS\r");
  EXPECT_EQ(rig.Run({}),
            "\fvarnel.exe \n"
            "Enter file: P.BAS\n"
            "COM 1 open!\n"
            "Waiting for Pocket Computer.\n"
            "Sending file P.BAS...fertig.\n");
}

std::string Program(int lines) {
  std::string program;
  for (int line = 1; line <= lines; ++line)
    program += std::to_string(line * 10) + " PRINT \"LINE " + std::to_string(line) + "\"\r\n";
  return program;
}

TEST(VarnelPacing, EachHandshakeLosesNothingOnItsCable) {
  const std::string program = Program(40);
  const auto kStore = std::chrono::milliseconds(20);
  serial::PocketLink wired{.buffer_size = 10, .high_water = 6, .low_water = 2};
  serial::PocketLink unwired = wired;
  unwired.ready_wired = false;
  serial::PocketLink xon = wired;
  xon.xon_xoff = true;
  serial::PocketLink late = wired;
  late.report_delay = std::chrono::milliseconds(16);
  struct Case {
    std::string settings;
    serial::PocketLink link;
    bool loses;  // the wrong setting for the cable: bytes are lost
  } cases[] = {
      {"", wired, false},
      {"handshake=cts\n", wired, false},
      {"handshake=xon\n", xon, false},
      {"handshake=none\nline_delay=25\n", unwired, false},
      {"char_delay=4\n", late, false},
      {"handshake=none\n", unwired, true},
      {"", late, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile("varnel.ini", "1\n9600\n" + c.settings);
    WriteFile("P.BAS", program);
    VarnelRig rig;
    rig.com1.SetLink(c.link);
    rig.com1.SetStoreTime(kStore);
    rig.Run({"P.BAS"});
    EXPECT_EQ(rig.exit_code, 0) << c.settings;
    if (c.loses) {
      EXPECT_GT(rig.com1.Lost(), 0) << c.settings;
      continue;
    }
    EXPECT_EQ(rig.com1.Lost(), 0) << c.settings;
    // Everything arrived, in order, once the pocket computer has stored its last line.
    rig.clock.Advance(std::chrono::seconds(1));
    rig.com1.GetModemLines();
    EXPECT_EQ(rig.com1.Received(), program) << c.settings;
  }
}

TEST(VarnelPacing, PausesAfterEveryByteAndFurtherAfterEveryCr) {
  TempDir dir;
  WriteFile("varnel.ini", "1\n9600\nchar_delay=3\nline_delay=10\n");
  WriteFile("P.BAS", "AB\rCD");
  VarnelRig rig(PocketMode::kDeaf);  // always ready: only the pauses hold the bytes back
  rig.Run({"P.BAS"});
  const auto& sent = rig.com1.SentBytes();
  ASSERT_EQ(rig.com1.SentText(), "AB\rCD");
  auto gap = [&](size_t i) { return sent[i].handed_over - sent[i - 1].handed_over; };
  for (size_t i : {1u, 2u, 4u}) {
    EXPECT_GE(gap(i), std::chrono::milliseconds(3)) << i;
    EXPECT_LT(gap(i), std::chrono::milliseconds(5)) << i;
  }
  EXPECT_GE(gap(3), std::chrono::milliseconds(13));  // after the CR both pauses
  EXPECT_LT(gap(3), std::chrono::milliseconds(15));
}

TEST(VarnelPacing, XoffStopsWithinOneByteAndXonResumes) {
  TempDir dir;
  WriteFile("varnel.ini", "1\n9600\nhandshake=xon\n");
  const std::string program = Program(10);
  WriteFile("P.BAS", program);
  VarnelRig rig(PocketMode::kDeaf);
  Duration xoff_at{0};
  bool resumed = false;
  rig.com1.on_send = [&](uint8_t) {
    if (rig.com1.SentBytes().size() == 25) {  // in the middle of the second line
      rig.com1.FeedReceived("\x13");
      xoff_at = rig.clock.Now();
    }
  };
  rig.console.on_keyboard_look = [&] {
    if (!resumed && xoff_at > Duration(0) && rig.clock.Now() > xoff_at + std::chrono::seconds(1)) {
      rig.com1.FeedReceived("\x11");
      resumed = true;
    }
  };
  rig.Run({"P.BAS"});
  EXPECT_EQ(rig.com1.SentText(), program);
  size_t during_pause = 0;
  for (const auto& sent : rig.com1.SentBytes())
    if (sent.handed_over > xoff_at && sent.handed_over < xoff_at + std::chrono::seconds(1))
      ++during_pause;
  EXPECT_LE(during_pause, 1u);
  EXPECT_TRUE(resumed);
}

TEST(VarnelPacing, EndOfFileByteOnceAfterACompleteTransfer) {
  struct Case {
    std::string file;
    bool key;
    std::string sent;
  } cases[] = {
      {"10 END\r", false, "10 END\r\x1A"},
      {"10 END\r\x1A", false, "10 END\r\x1A"},  // it is there already
      {"", false, "\x1A"},                      // an empty file too
      {"10 END\r", true, ""},                   // a key stopped it: no end-of-file byte
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile("varnel.ini", "1\r\n1200\r\nsend_eof=26\r\n");
    WriteFile("P.BAS", c.file);
    VarnelRig rig;
    if (c.key) rig.console.Type("q");
    std::string screen = rig.Run({"P.BAS"});
    EXPECT_EQ(rig.com1.SentText(), c.sent) << c.file;
    EXPECT_NE(screen.find("fertig.\n"), std::string::npos);
  }
}

TEST(VarnelPacing, AKeyEndsAPause) {
  TempDir dir;
  WriteFile("varnel.ini", "1\n9600\nchar_delay=1000\n");
  WriteFile("P.BAS", "ABC");
  VarnelRig rig;
  rig.com1.on_send = [&](uint8_t) { rig.console.PressKey(' '); };
  std::string screen = rig.Run({"P.BAS"});
  EXPECT_EQ(rig.com1.SentText(), "A");
  EXPECT_LT(rig.clock.Now(), std::chrono::milliseconds(100));  // not the whole second
  EXPECT_NE(screen.find("Sending file P.BAS..fertig.\n"), std::string::npos) << screen;
}

TEST(VarnelPacing, AnUnknownSettingIsSaidOnceAndTheRunGoesOn) {
  TempDir dir;
  WriteFile("varnel.ini", "1\n1200\nfrob=1\nempfang_only=2\n");
  WriteFile("P.BAS", "10 END\r\n");
  VarnelRig rig;
  ::testing::internal::CaptureStderr();
  rig.Run({"P.BAS"});
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said,
            "varnel.ini line 3: unknown setting \"frob\" ignored\n"
            "varnel.ini line 4: unknown setting \"empfang_only\" ignored\n");
  EXPECT_EQ(rig.com1.SentText(), "10 END\r\n");
}

// Before a program goes out, what the pocket computer will make of it is said on standard
// error (the fit only when no card holds it); a data file is not looked at, check=off turns
// the notes off, and a speed the PC-1360 does not take is said once per run. Nothing of
// this changes the transfer or the exit code.
TEST(VarnelChecks, NotesOnAProgramBeforeItIsSent) {
  struct Case {
    const char* what;
    std::string settings;
    std::string said;
  };
  const std::string program = "10 GOTO 500\r20 END\r20 STOP\r";
  const std::string big = [] {
    std::string text;
    for (int line = 1; text.size() < 33000; ++line)
      text += std::to_string(line) + " REM " + std::string(60, 'x') + "\r";
    return text;
  }();
  const Case cases[] = {
      {"notes at 1200 baud", "1\r\n1200\r\n",
       "P.BAS:3: line 20 again (first at 2): typed, the second replaces the first\n"
       "P.BAS:1: line 10: GOTO 500: there is no line 500\n"},
      {"check=off", "1\r\n1200\r\ncheck=off\r\n", ""},
      {"a speed the PC-1360 does not take", "1\r\n9600\r\ncheck=off\r\n",
       "varnel.ini: 9600 baud: the PC-1360 takes 300, 600 or 1200\n"},
      {"a speed the port does not know", "1\r\n-1200\r\ncheck=off\r\n",
       "varnel.ini: -1200 is no speed the port knows, so it runs at 9600 baud: the PC-1360 "
       "takes 300, 600 or 1200\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile("varnel.ini", c.settings);
    WriteFile("P.BAS", program);
    WriteFile("DATA.TXT", "just data\r1,2,3\r");  // no line number first: no notes
    VarnelRig rig;
    ::testing::internal::CaptureStderr();
    std::string screen = rig.Run({"P.BAS", "DATA.TXT"});
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, c.said) << c.what;
    EXPECT_EQ(rig.com1.SentText(), program + "just data\r1,2,3\r") << c.what;
    EXPECT_EQ(rig.exit_code, 0) << c.what;
  }
  TempDir dir;
  WriteFile("varnel.ini", "1\r\n1200\r\n");
  WriteFile("BIG.BAS", big);
  VarnelRig rig;
  rig.console.Type("q");  // the notes come before the first byte: a key stops at once
  ::testing::internal::CaptureStderr();
  rig.Run({"BIG.BAS"});
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("BIG.BAS: "), std::string::npos);
  EXPECT_NE(said.find(" bytes: more than a 32 KB card holds (31134 bytes)\n"), std::string::npos)
      << said;
}

// With a charset, the PC-1360's characters go out as its codes: UTF-8 characters and
// placeholders, whole also where a read of the file splits them; what has no code is sent
// as it is and said.
TEST(VarnelCharset, CharactersGoOutAsTheirCodes) {
  TempDir dir;
  WriteFile("varnel.ini", "1\r\n1200\r\ncharset=UTF8\r\ncheck=off\r\n");
  // The pi lies across the first 64 KiB block of the file.
  std::string program = "1 REM " + std::string(65536 - 7, 'x') + "\xCF\x80\r" +
                        "2 PRINT \"[SPADE]\xC2\xA5\\\xC3\xA9\"\r";
  WriteFile("P.BAS", program);
  VarnelRig rig;
  ::testing::internal::CaptureStderr();
  std::string screen = rig.Run({"P.BAS"});
  std::string said = ::testing::internal::GetCapturedStderr();
  std::string expected =
      "1 REM " + std::string(65536 - 7, 'x') + "\xFB\r" + "2 PRINT \"\xF5\x5C\x5C\xC3\xA9\"\r";
  EXPECT_EQ(rig.com1.SentText(), expected);
  EXPECT_EQ(said, "P.BAS:2: \\xC3\\xA9 has no PC-1360 code; sent as its 2 bytes\n");
  // The dots stand for tenths of the file, as without a charset.
  WriteFile("varnel.ini", "1\r\n1200\r\ncheck=off\r\n");
  VarnelRig plain;
  std::string plain_screen = plain.Run({"P.BAS"});
  EXPECT_EQ(screen.substr(screen.find("Sending")),
            plain_screen.substr(plain_screen.find("Sending")));
  EXPECT_EQ(rig.exit_code, 0);
}

// With a charset, the notes before a program leave out the characters it translates.
TEST(VarnelCharset, NotesLeaveOutWhatTheCharsetTranslates) {
  TempDir dir;
  WriteFile("varnel.ini", "1\r\n1200\r\ncharset=utf8\r\n");
  WriteFile("P.BAS", "10 PRINT \"\xCF\x80\"\r20 GOTO 99\r");
  VarnelRig rig;
  ::testing::internal::CaptureStderr();
  rig.Run({"P.BAS"});
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "P.BAS:2: line 20: GOTO 99: there is no line 99\n");
  EXPECT_EQ(rig.com1.SentText(), "10 PRINT \"\xFB\"\r20 GOTO 99\r");
}

// model= names the pocket computer the program goes to: its notes before sending, the
// PC-1360's codes for its characters said once (its own are not known), no speed note where
// its speeds are not known; the bytes go out as they are. A model that is none stops the run.
TEST(VarnelModel, TheNotesAreTheModelsAndAModelThatIsNoneStops) {
  TempDir dir;
  WriteFile("varnel.ini", "1\r\n9600\r\ncharset=utf8\r\nmodel=1350\r\n");
  WriteFile("P.BAS", "10 ARUN\r20 PRINT \"\xCF\x80\"\r");
  WriteFile("Q.BAS", "10 END\r");
  VarnelRig rig;
  ::testing::internal::CaptureStderr();
  rig.Run({"P.BAS", "Q.BAS"});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "varnel.ini: charset=utf8 sends the PC-1360's codes, not confirmed for the PC-1350\n"
            "P.BAS:1: line 10: ARUN: no keyword of the PC-1350, which is believed to read A RUN "
            "(not confirmed)\n");
  EXPECT_EQ(rig.com1.SentText(), "10 ARUN\r20 PRINT \"\xFB\"\r10 END\r");
  EXPECT_EQ(rig.exit_code, 0);
  WriteFile("varnel.ini", "1\r\n1200\r\nmodel=PC-1500\r\n");
  VarnelRig stopped;
  ::testing::internal::CaptureStderr();
  std::string screen = stopped.Run({"P.BAS"});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "varnel.ini line 3: model must be one of 1360, 1350, 2500, 1450, 1475, 1470U, 1360K, "
            "1365 or 1365K\n");
  EXPECT_EQ(stopped.exit_code, 106);
  EXPECT_EQ(screen.substr(0, 21), "Runtime error 106 at ") << screen;
  EXPECT_EQ(stopped.com1.SentText(), "");
}

// remarks=drop: each line goes without its remark, through the virtual pocket computer, as
// DropRemarks gives it; the dots count the file, dropped bytes included; the notes are those of
// the lines as sent (a line too long only by its remark is none), in their file lines; the
// end-of-file byte and the charset work as before. The file stays as it is.
TEST(VarnelRemarks, EachLineGoesWithoutItsRemark) {
  TempDir dir;
  const std::string program =
      "10 REM A GAME\r"
      "20 A=1:REM SET A\r"
      "30 IF A THEN REM X\r"
      "40 PRINT \"A:REM\":GOTO 60\r"
      "50 REM " +
      std::string(260, 'x') +
      "\r"
      "60 REM LOOP\r"
      "70 B=2:REMY\r"
      "80 REM   \r"
      "90 GOTO 99\r";
  const std::string sent =
      "20 A=1\r"
      "30 IF A THEN REM\r"
      "40 PRINT \"A:REM\":GOTO 60\r"
      "60 REM\r"
      "70 B=2\r"
      "90 GOTO 99\r";
  WriteFile("P.BAS", program);
  WriteFile("varnel.ini", "1\r\n1200\r\nremarks=drop\r\nsend_eof=26\r\n");
  VarnelRig rig;
  ::testing::internal::CaptureStderr();
  std::string screen = rig.Run({"P.BAS"});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "P.BAS:9: line 90: GOTO 99: there is no line 99\n");
  EXPECT_EQ(rig.com1.SentText(), sent + "\x1A");
  EXPECT_EQ(ReadFile("P.BAS"), program);
  // The dots count the file: as many as for the whole file sent as it is.
  WriteFile("varnel.ini", "1\r\n1200\r\ncheck=off\r\n");
  VarnelRig whole;
  const std::string whole_screen = whole.Run({"P.BAS"});
  EXPECT_EQ(screen.substr(screen.find("Sending")),
            whole_screen.substr(whole_screen.find("Sending")));
  // What kolvar says the machine will store of it is what the pocket computer was sent.
  basic::ProgramChecks sent_checks(basic::Pc1360());
  sent_checks.CheckText(sent, basic::Charset::kNone);
  basic::ProgramChecks file_checks(basic::Pc1360());
  file_checks.CheckText(program, basic::Charset::kNone);
  EXPECT_EQ(file_checks.StoredBytesWithoutRemarks(), sent_checks.StoredBytes());
  // With a charset the lines are translated as they go.
  WriteFile("P.BAS", "10 PRINT \"\xCF\x80\":REM \xCF\x80\r");
  WriteFile("varnel.ini", "1\r\n1200\r\nremarks=drop\r\ncharset=utf8\r\n");
  VarnelRig translated;
  translated.Run({"P.BAS"});
  EXPECT_EQ(translated.com1.SentText(), "10 PRINT \"\xFB\"\r");
}

// A program of nothing but remarks sends nothing: "fertig." alone, and a note.
TEST(VarnelRemarks, NothingLeftToSend) {
  TempDir dir;
  WriteFile("P.BAS", "10 REM ONE\r\n20 REM TWO\r\n");
  WriteFile("varnel.ini", "1\r\n1200\r\nremarks=drop\r\n");
  VarnelRig rig;
  ::testing::internal::CaptureStderr();
  std::string screen = rig.Run({"P.BAS"});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "P.BAS: nothing is left to send without its remarks\n");
  EXPECT_EQ(screen.substr(screen.find("Waiting")), "Waiting for Pocket Computer.\nfertig.\n");
  EXPECT_EQ(rig.com1.SentText(), "");
  EXPECT_EQ(rig.exit_code, 0);
  WriteFile("varnel.ini", "1\r\n1200\r\nremarks=none\r\n");
  VarnelRig stopped;
  ::testing::internal::CaptureStderr();
  screen = stopped.Run({"P.BAS"});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "varnel.ini line 3: remarks must be keep or drop\n");
  EXPECT_EQ(stopped.exit_code, 106);
}

TEST(VarnelCharset, AnUnknownCharsetStopsWithError106) {
  TempDir dir;
  WriteFile("varnel.ini", "1\r\n1200\r\ncharset=latin1\r\n");
  VarnelRig rig;
  std::string screen = rig.Run({"P.BAS"});
  EXPECT_EQ(rig.exit_code, 106);
  EXPECT_EQ(screen.substr(0, 21), "Runtime error 106 at ") << screen;
}

}  // namespace
}  // namespace pc::varnel
