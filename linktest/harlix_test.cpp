#include "linktest/harlix.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "cable/settings_file.hpp"
#include "doubles/manual_clock.hpp"
#include "doubles/pocket_computer.hpp"
#include "doubles/scripted_console.hpp"
#include "doubles/scripted_line.hpp"
#include "linktest/modem_watch.hpp"
#include "serial/pc/virtual_pc.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::harlix {
namespace {

using serial::PocketComputer;
using serial::PocketLink;
using serial::PocketMode;
using testing::EntriesIn;
using testing::ReadFile;
using testing::ScriptedConsole;
using testing::TempDir;

// The leading form feed is how the scripted console shows ClearScreen.
constexpr const char* kIntro =
    "\fHarlix - Standard Edition\n"
    "\n"
    "Connect the cable properly, switch your PC-1360 on and type:\n"
    "OPEN \"1200,N,8,1\"<ENTER> INPUT #1 I$<ENTER>\n"
    "\n";

struct HarlixRig : testing::SerialRig {
  explicit HarlixRig(PocketMode mode) : SerialRig(mode) {}
  // Passes an argument harlix does not know, so the tests that use this also show that such
  // arguments change nothing. A test of --advice calls SerialRig::Run itself.
  std::string Run(std::string_view answers) {
    return SerialRig::Run(RunHarlix, {"ignored"}, answers);
  }
};

TEST(Harlix, WorkingCableOnCom2) {
  HarlixRig rig(PocketMode::kWaitingForLine);
  // The 2 answers the port question and the CR ends the loop at the exit prompt.
  std::string screen = rig.Run("2\r");
  EXPECT_EQ(screen, std::string(kIntro) +
                        "Which COM Port (1 or 2)? 2\n"
                        "COM 2 open!\n"
                        "Waiting for Pocket Computer. Press <ESC> to abort!\n"
                        "\n"
                        "Bravo! Your pocket computer is ready for transfer!\n"
                        "Sending the message... LOVE\n"
                        "This was it! Everything is working properly now!\n"
                        "Press <ENTER> for exit! You can switch off your pocket computer now!\n");
  EXPECT_EQ(rig.exit_code, 0);
  EXPECT_EQ(rig.com2.SentText(), "LOVE\r");
  EXPECT_EQ(rig.com2.Received(), "LOVE\r");
  // The UART divides 115200 by this value: 115200 / 96 = 1200 baud.
  EXPECT_EQ(rig.com2.SentBytes()[0].divisor, 96);
  EXPECT_FALSE(rig.com1.Attached());
  // Harlix pauses once, between the CR and the verdict queries, to give the pocket computer time
  // to take the line.
  EXPECT_EQ(rig.console.TotalPause(), std::chrono::milliseconds(750));
}

// A letter is echoed once it is sent, not once it arrives, so LOVE appears here too. Only the
// ready answers after the pause tell this case from a working cable.
TEST(Harlix, DeafPocketComputerMeansPin3IsDamaged) {
  HarlixRig rig(PocketMode::kDeaf);
  std::string screen = rig.Run("1\r");
  EXPECT_NE(screen.find("Sending the message... LOVE\n"
                        "Your PC-1360 still seems to wait for data. Perhaps the pin 3-3 "
                        "connection is\ndamaged!\nPress <ENTER>"),
            std::string::npos)
      << screen;
}

TEST(Harlix, DeviceThatStopsWorkingAfterTheMessageMeansItDidNotArrive) {
  HarlixRig rig(PocketMode::kWaitingForLine);
  // Pulled out as the CR goes: from then on the port never shows ready, which would look
  // like a pocket computer that took the line.
  rig.com1.on_send = [&](uint8_t byte) {
    if (byte == '\r') rig.com1.StopWorking();
  };
  std::string screen = rig.Run("1\r");
  EXPECT_NE(screen.find("Sending the message... LOVE\n"
                        "Your PC-1360 still seems to wait for data. Perhaps the pin 3-3 "
                        "connection is\ndamaged!\nPress <ENTER>"),
            std::string::npos)
      << screen;
  // The dialogue still runs to the Enter prompt; the 1 comes from LinkLost, which is asked again
  // at the very end.
  EXPECT_EQ(rig.exit_code, 1);
}

// The answers are built with an explicit length of 7 because they hold zero bytes, at which a
// plain C string would end.
TEST(Harlix, PortQuestionEchoesAndAsksAgain) {
  HarlixRig rig(PocketMode::kWaitingForLine);
  // x, then a special key (0 and the scan code 72), then Esc, which a terminal would take
  // for the start of a sequence, then Alt-N (0 and 49, the code of '1'). Keys that are no
  // characters are echoed as \xHH.
  std::string screen = rig.Run(std::string("x\0\x48\x1B\0\x31\r", 7));
  // GetKey gives one byte at a time, so a special key uses up two questions: 72 is echoed as H,
  // and the 49 of Alt-N counts as the answer 1.
  EXPECT_NE(screen.find("Which COM Port (1 or 2)? x\n"
                        "Which COM Port (1 or 2)? \\x00\n"
                        "Which COM Port (1 or 2)? H\n"
                        "Which COM Port (1 or 2)? \\x1B\n"
                        "Which COM Port (1 or 2)? \\x00\n"
                        "Which COM Port (1 or 2)? 1\n"
                        "COM 1 open!\n"),
            std::string::npos);
  EXPECT_EQ(rig.com1.SentText(), "LOVE\r");
}

TEST(Harlix, KeyAtAnyOfTheFiveWaitsAbortsThere) {
  const char* after[] = {
      "Waiting for Pocket Computer. Press <ESC> to abort!\n",
      "Sending the message... L",
      "Sending the message... LO",
      "Sending the message... LOV",
      "Sending the message... LOVE\n",
  };
  // The number of the wait is also the number of bytes sent before it: wait 0 comes before the L,
  // wait 4 after LOVE and before the CR.
  for (int wait = 0; wait < 5; ++wait) {
    HarlixRig rig(PocketMode::kLoadingProgram);
    rig.com1.StallAfter(wait);  // stops showing ready once it has this many bytes
    // Esc comes only after five seconds and with no other key left, so the port question has its
    // answer and the letters before the stall are out. The check for waiting keys also keeps Esc
    // from piling up.
    rig.console.on_keyboard_look = [&] {
      if (rig.console.KeysLeft() == 0 && rig.clock.Now() > std::chrono::seconds(5))
        rig.console.PressKey(27);
    };
    // No Enter is supplied, since an aborted run returns without reaching the exit prompt.
    std::string screen = rig.Run("1");
    EXPECT_EQ(rig.exit_code, 0);
    EXPECT_EQ(screen.substr(screen.size() - std::string(after[wait]).size()), after[wait]) << wait;
    // For wait 3 this expects LOV; for wait 4 it expects LOVE without the CR.
    EXPECT_EQ(rig.com1.SentText(), std::string("LOVE").substr(0, wait)) << wait;
    EXPECT_EQ(screen.find("Press <ENTER>"), std::string::npos);
  }
}

TEST(Harlix, KeyWhileReadyDoesNotAbortAndOnlyEnterEnds) {
  HarlixRig rig(PocketMode::kWaitingForLine);
  // A key pressed as the CR goes out, after the last wait: it stays waiting until the exit
  // prompt reads it (and passes over it, as every key but Enter).
  rig.com1.on_send = [&](uint8_t byte) {
    if (byte == '\r') rig.console.PressKey('k');
  };
  std::string screen = rig.Run("1xyz\x1b\r");
  EXPECT_EQ(rig.exit_code, 0);
  // The keys typed ahead include Esc, yet the full message goes out: a port that shows ready wins
  // over a waiting key.
  EXPECT_EQ(rig.com1.SentText(), "LOVE\r");
  const std::string prompt =
      "This was it! Everything is working properly now!\n"
      "Press <ENTER> for exit! You can switch off your pocket computer now!\n";
  EXPECT_EQ(screen.substr(screen.size() - prompt.size()), prompt);
  EXPECT_EQ(rig.console.KeysLeft(), 0u);
}

TEST(Harlix, InputClosedAtTheExitPromptEndsLikeCtrlC) {
  HarlixRig rig(PocketMode::kWaitingForLine);
  // There is no CR after the 1, so the exit prompt asks for a key when the input has ended.
  rig.Run("1");
  EXPECT_EQ(rig.exit_code, 255);
  // Vector 0x0C belongs to IRQ 4, the interrupt of COM1. Finding the default there shows that the
  // driver gave the port back although the run did not end by the normal return.
  EXPECT_EQ(rig.pc.GetVector(0x0C), serial::VirtualPc::DefaultVector(0x0C));
}

// What harlix says on standard error once the run ends, for each kind of cable: the facts
// its looks at CTS, DSR and DCD showed, and the settings that fit.
TEST(HarlixAdvice, EachCableGetsTheLinesOfWhatItsPortShowed) {
  using namespace std::chrono_literals;
  const std::string kChanged =
      "the ready line (RR, pin 11) is wired to the PC's CTS: varnel needs no delays\n";
  // This line does carry a delay of 60: AdviceFor sets it whenever CTS showed no change or the
  // device has no modem lines.
  const std::string kNoDelays = "settings that fit in varnel.ini: handshake=none line_delay=60\n";
  struct Case {
    const char* what;
    PocketMode mode;
    PocketLink link;
    bool modem_lines;
    bool escape;  // the wait never ends: Esc after 5 s
    // The whole of standard error, in the order AdviceFor adds the lines: CTS first, then DCD or
    // DSR, then the settings.
    std::string said;
  };
  PocketLink late;  // INPUT #1 typed while harlix waits
  late.ready_from = 2s;
  // Ready has to come late in this row and the DSR one. The status word never counts as ready
  // there, so nothing is sent that could make CTS drop; its coming on at two seconds is the change
  // the watch sees.
  PocketLink late_dcd_off = late;
  late_dcd_off.dcd_off = true;
  PocketLink late_dsr_on = late;
  late_dsr_on.dsr = true;
  PocketLink no_ready_wire;  // a pocket computer with a buffer, its ready line not wired
  no_ready_wire.buffer_size = 256;
  // With CTS and DCD held high each wait passes at once, so this run reaches the exit prompt and
  // needs Enter, not Esc.
  no_ready_wire.ready_wired = false;
  const Case cases[] = {
      {"RR wired to CTS and DCD",
       PocketMode::kWaitingForLine,
       {},
       true,
       false,
       kChanged + "settings that fit in varnel.ini: handshake=status\n"},
      {"INPUT typed while harlix waits", PocketMode::kWaitingForLine, late, true, false,
       kChanged + "settings that fit in varnel.ini: handshake=status\n"},
      {"no ready wire: CTS and DCD held high", PocketMode::kWaitingForLine, no_ready_wire, true,
       false,
       "CTS never changed: the PC's CTS is not wired to RR (pin 11), or is tied high; send with "
       "handshake=none and line_delay=60 (100 if bytes are lost)\n" +
           kNoDelays},
      {"CTS never on",
       PocketMode::kNeverReady,
       {},
       true,
       true,
       "CTS never came on: check the ready wire (pin 11) and, on a USB adapter, whether its "
       "CTS is inverted\n" +
           kNoDelays},
      {"CTS changes, DCD off", PocketMode::kWaitingForLine, late_dcd_off, true, true,
       kChanged +
           "the PC's DCD is off: handshake=status waits for it; use handshake=cts, or tie DCD "
           "high\n"
           "settings that fit in varnel.ini: handshake=cts\n"},
      {"CTS changes, DSR on", PocketMode::kWaitingForLine, late_dsr_on, true, true,
       kChanged + "the PC's DSR is on (the pocket computer's ER, pin 14, may be wired to it): "
                  "handshake=status needs DSR off; use handshake=cts\n"
                  "settings that fit in varnel.ini: handshake=cts\n"},
      {"a device without modem lines",
       PocketMode::kWaitingForLine,
       {},
       false,
       false,
       "this device has no modem lines (a pseudo-terminal, or an adapter without them): send "
       "with handshake=none and line_delay=60\n" +
           kNoDelays},
  };
  for (const Case& c : cases) {
    HarlixRig rig(c.mode);
    rig.com1.SetLink(c.link);
    // Must come before the run, because harlix asks for the modem lines just once, right after it
    // opens the port.
    if (!c.modem_lines) rig.com1.SetNoModemLines();
    if (c.escape) {
      // Five seconds leave room for the late rows, whose CTS comes on at two.
      rig.console.on_keyboard_look = [&] {
        if (rig.console.KeysLeft() == 0 && rig.clock.Now() > 5s) rig.console.PressKey(27);
      };
    }
    ::testing::internal::CaptureStderr();
    rig.Run(c.escape ? "1" : "1\r");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said) << c.what;
    EXPECT_EQ(rig.exit_code, 0) << c.what;
  }
}

// Every setting an advice line names is one that varnel.ini takes.
TEST(HarlixAdvice, EverySettingItNamesIsAVarnelIniSetting) {
  const std::vector<std::string_view> table = AllAdviceLines();
  std::vector<std::string> lines(table.begin(), table.end());
  for (Handshake handshake : {Handshake::kStatus, Handshake::kCts, Handshake::kNone}) {
    for (int delay : {0, 60}) {
      Advice advice;
      advice.handshake = handshake;
      advice.line_delay_ms = delay;
      lines.push_back(advice.SettingsLine());
      // The file of --advice reads as settings without a word of warning.
      int warnings = 0;
      Settings settings =
          ParseSettings(advice.SettingsFile('2'), [&](const std::string&) { ++warnings; });
      EXPECT_EQ(warnings, 0) << advice.SettingsFile('2');
      EXPECT_EQ(settings.port_character, '2');
      EXPECT_EQ(settings.line_delay_ms, delay);
    }
  }
  const std::regex setting("([a-z_]+)=([a-z0-9]+)");
  int named = 0;
  for (const std::string& line : lines) {
    for (std::sregex_iterator it(line.begin(), line.end(), setting), end; it != end; ++it) {
      int warnings = 0;
      EXPECT_NO_THROW(ParseSettings("1\r\n1200\r\n" + it->str() + "\r\n", [&](const std::string&) {
        ++warnings;
      })) << it->str();
      EXPECT_EQ(warnings, 0) << it->str();
      ++named;
    }
  }
  EXPECT_GE(named, 10);
}

// --advice=FILE writes the settings that fit to a new FILE, and refuses one that is there
// before anything is asked.
TEST(HarlixAdvice, TheAdviceFileIsANewVarnelIni) {
  TempDir dir;
  {
    HarlixRig rig(PocketMode::kWaitingForLine);
    ::testing::internal::CaptureStderr();
    rig.SerialRig::Run(RunHarlix, {"--advice=CABLE.INI"}, "2\r");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.exit_code, 0);
    EXPECT_EQ(ReadFile("CABLE.INI"), "2\r\n1200\r\nhandshake=status\r\n");
    EXPECT_NE(said.find("these settings are in CABLE.INI\n"), std::string::npos) << said;
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);  // no temporary file is left
  }
  {
    // After "--" no word is an option: the run is as without it.
    HarlixRig rig(PocketMode::kWaitingForLine);
    ::testing::internal::CaptureStderr();
    rig.SerialRig::Run(RunHarlix, {"--", "--advice=OTHER.INI", "--advice"}, "2\r");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.exit_code, 0);
    EXPECT_EQ(said.find("OTHER.INI"), std::string::npos) << said;
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
  }
  for (const char* argument : {"--advice=CABLE.INI", "--advice=", "--advice"}) {
    HarlixRig rig(PocketMode::kWaitingForLine);
    ::testing::internal::CaptureStderr();
    std::string screen = rig.SerialRig::Run(RunHarlix, {argument}, "2\r");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.exit_code, 2) << argument;
    EXPECT_EQ(screen, "") << argument;  // before the dialogue
    EXPECT_FALSE(rig.com2.Attached()) << argument;
    EXPECT_EQ(said.substr(0, 8), "harlix: ") << argument;
  }
  EXPECT_EQ(ReadFile("CABLE.INI"), "2\r\n1200\r\nhandshake=status\r\n");
  {
    // A file another program makes at the name while the test runs is kept, and the settings
    // are not written: exit code 2.
    HarlixRig rig(PocketMode::kWaitingForLine);
    rig.com2.on_send = [&](uint8_t byte) {
      if (byte == '\r') testing::WriteFile("LATE.INI", "theirs");
    };
    ::testing::internal::CaptureStderr();
    rig.SerialRig::Run(RunHarlix, {"--advice=LATE.INI"}, "2\r");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.exit_code, 2);
    EXPECT_EQ(ReadFile("LATE.INI"), "theirs");
    EXPECT_NE(said.find("LATE.INI was made by another program meanwhile: it is kept, and the "
                        "settings are not written\n"),
              std::string::npos)
        << said;
  }
  EXPECT_EQ(EntriesIn(dir.Path()), 2u);
}

// A port whose device never opened shows nothing of the cable (its status reads all ones, as
// absent hardware does): no wire is claimed and no advice file is written; with --advice the
// run ends with exit code 2, without it as the dialogue ends.
TEST(HarlixAdvice, APortThatNeverOpenedShowsNoWire) {
  using namespace std::chrono_literals;
  TempDir dir;
  for (const bool advice : {false, true}) {
    ManualClock clock;
    serial::ScriptedLine absent(clock, /*present=*/false);
    PocketComputer com2(clock, PocketMode::kWaitingForLine);
    serial::VirtualPc pc(absent, com2, clock);
    ScriptedConsole console(&clock);
    console.Answer("1");
    console.on_keyboard_look = [&] {
      if (console.KeysLeft() == 0 && clock.Now() > 5s) console.PressKey(27);
    };
    Tool tool{console, {advice ? "--advice=CABLE.INI" : "ignored"}};
    ::testing::internal::CaptureStderr();
    const int exit_code = GuardedRun(console, [&] { return RunHarlix(tool, pc); });
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(pc.NeverOpened(0));
    EXPECT_EQ(exit_code, advice ? 2 : 0);
    EXPECT_EQ(said, advice ? "nothing of the cable could be seen: COM1 did not open\n"
                             "CABLE.INI not written: COM1 did not open\n"
                           : "nothing of the cable could be seen: COM1 did not open\n");
    EXPECT_NE(console.Screen().find("COM 1 open!\nWaiting for Pocket Computer."),
              std::string::npos);
    EXPECT_EQ(EntriesIn(dir.Path()), 0u);
  }
}

}  // namespace
}  // namespace pc::harlix
