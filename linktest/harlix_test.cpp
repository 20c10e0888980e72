#include "linktest/harlix.hpp"

#include <gtest/gtest.h>

#include "doubles/pocket_computer.hpp"
#include "doubles/scripted_console.hpp"
#include "serial/pc/virtual_pc.hpp"
#include "tests/tool_run.hpp"

namespace pc::harlix {
namespace {

using serial::PocketComputer;
using serial::PocketMode;
using testing::ScriptedConsole;

constexpr const char* kIntro =
    "\fHarlix - Standard Edition\n"
    "\n"
    "Connect the cable properly, switch your PC-1360 on and type:\n"
    "OPEN \"1200,N,8,1\"<ENTER> INPUT #1 I$<ENTER>\n"
    "\n";

struct HarlixRig : testing::SerialRig {
  explicit HarlixRig(PocketMode mode) : SerialRig(mode) {}
  std::string Run(std::string_view answers) {
    return SerialRig::Run(RunHarlix, {"ignored"}, answers);
  }
};

TEST(Harlix, WorkingCableOnCom2) {
  HarlixRig rig(PocketMode::kWaitingForLine);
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
  EXPECT_EQ(rig.com2.SentBytes()[0].divisor, 96);
  EXPECT_FALSE(rig.com1.Attached());
  EXPECT_EQ(rig.console.TotalPause(), std::chrono::milliseconds(750));
}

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
  EXPECT_EQ(rig.exit_code, 1);
}

TEST(Harlix, PortQuestionEchoesAndAsksAgain) {
  HarlixRig rig(PocketMode::kWaitingForLine);
  // x, then a special key (0 and the scan code 72), then Esc, which a terminal would take
  // for the start of a sequence, then Alt-N (0 and 49, the code of '1'). Keys that are no
  // characters are echoed as \xHH.
  std::string screen = rig.Run(std::string("x\0\x48\x1B\0\x31\r", 7));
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
  for (int wait = 0; wait < 5; ++wait) {
    HarlixRig rig(PocketMode::kLoadingProgram);
    rig.com1.StallAfter(wait);  // stops showing ready once it has this many bytes
    rig.console.on_keyboard_look = [&] {
      if (rig.console.KeysLeft() == 0 && rig.clock.Now() > std::chrono::seconds(5))
        rig.console.PressKey(27);
    };
    std::string screen = rig.Run("1");
    EXPECT_EQ(rig.exit_code, 0);
    EXPECT_EQ(screen.substr(screen.size() - std::string(after[wait]).size()), after[wait]) << wait;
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
  EXPECT_EQ(rig.com1.SentText(), "LOVE\r");
  const std::string prompt =
      "This was it! Everything is working properly now!\n"
      "Press <ENTER> for exit! You can switch off your pocket computer now!\n";
  EXPECT_EQ(screen.substr(screen.size() - prompt.size()), prompt);
  EXPECT_EQ(rig.console.KeysLeft(), 0u);
}

TEST(Harlix, InputClosedAtTheExitPromptEndsLikeCtrlC) {
  HarlixRig rig(PocketMode::kWaitingForLine);
  rig.Run("1");
  EXPECT_EQ(rig.exit_code, 255);
  EXPECT_EQ(rig.pc.GetVector(0x0C), serial::VirtualPc::DefaultVector(0x0C));
}

}  // namespace
}  // namespace pc::harlix
