#include "receiver/empfang.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/stop_signals.hpp"
#include "sender/varnel.hpp"
#include "serial/pocket_computer.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::empfang {
namespace {

using serial::PocketMode;
using testing::EntriesIn;
using testing::Exists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// empfang against a simulated pocket computer that sends (SAVE "COM:") on COM1.
struct EmpfangRig : testing::SerialRig {
  EmpfangRig() : SerialRig(PocketMode::kDeaf) {}
  std::string Run(std::vector<std::string> arguments, std::string_view answers = {}) {
    return SerialRig::Run(RunEmpfang, std::move(arguments), answers);
  }
};

std::string Program(int lines) {
  std::string program;
  for (int line = 1; line <= lines; ++line)
    program += std::to_string(line * 10) + " PRINT \"LINE " + std::to_string(line) + "\"\r";
  return program;
}

TEST(Empfang, ReceivesAProgramExactlyUpToItsEndOfFileByte) {
  TempDir dir;
  const std::string program = Program(60);  // 1,300 bytes: one dot
  EmpfangRig rig;
  rig.com1.Transmit(program + "\x1A");
  std::string screen = rig.Run({"BACKUP.BAS"});
  EXPECT_EQ(screen,
            "\fEmpfang BACKUP.BAS \n"
            "COM 1 open!\n"
            "Waiting for Pocket Computer. Press a key to stop.\n"
            "Receiving file BACKUP.BAS..fertig. " +
                std::to_string(program.size()) + " bytes, 60 lines.\n");
  EXPECT_EQ(rig.exit_code, 0);
  EXPECT_EQ(ReadFile("BACKUP.BAS"), program);
  EXPECT_EQ(ReadFile("varnel.ini"), "1\r\n1200\r\n");
  EXPECT_EQ(EntriesIn(dir.Path()), 2u);  // no temporary file left
}

TEST(Empfang, WhatFollowsTheEndOfFileByteIsTheNextFile) {
  TempDir dir;
  EmpfangRig rig;
  rig.com1.Transmit(
      "10 A\r\x1A"
      "20 B\r30 C\r\x1A");
  std::string screen = rig.Run({"A.BAS", "B.BAS"});
  EXPECT_EQ(ReadFile("A.BAS"), "10 A\r");
  EXPECT_EQ(ReadFile("B.BAS"), "20 B\r30 C\r");
  EXPECT_NE(screen.find("Receiving file B.BAS.fertig. 10 bytes, 2 lines.\n"), std::string::npos)
      << screen;
}

TEST(Empfang, AFileEndsAfterTheIdleTimeOrAtAKey) {
  {
    TempDir dir;
    WriteFile("varnel.ini", "1\n1200\nreceive_eof=none\nreceive_idle=2\n");
    EmpfangRig rig;
    rig.com1.Transmit("10 A\r\x1A");  // the byte 26 is data now
    rig.Run({"IDLE.BAS"});
    EXPECT_EQ(ReadFile("IDLE.BAS"), "10 A\r\x1A");
    EXPECT_GE(rig.clock.Now(), std::chrono::seconds(2));
    EXPECT_LT(rig.clock.Now(), std::chrono::seconds(3));
  }
  {
    TempDir dir;
    EmpfangRig rig;
    rig.com1.Transmit(Program(10));  // no end-of-file byte: the user stops it
    rig.console.on_keyboard_look = [&] {
      if (rig.com1.Untransmitted() == 100 && rig.console.KeysLeft() == 0) rig.console.PressKey('q');
    };
    std::string screen = rig.Run({"KEY.BAS", "NEXT.BAS"});
    std::string program = Program(10), got = ReadFile("KEY.BAS");
    EXPECT_EQ(got, program.substr(0, got.size()));  // what came before the key, whole
    EXPECT_GE(got.size(), program.size() - 101);
    EXPECT_LE(got.size(), program.size() - 100);
    EXPECT_FALSE(Exists("NEXT.BAS"));  // a key ends the run's later files too
    EXPECT_EQ(rig.exit_code, 0);
    EXPECT_EQ(screen.find("NEXT.BAS", screen.find("COM 1")), std::string::npos) << screen;
  }
}

TEST(Empfang, AKeyBeforeTheFirstByteReceivesNothing) {
  TempDir dir;
  WriteFile("OLD.BAS", "old");
  EmpfangRig rig;
  rig.console.on_keyboard_look = [&] {
    if (rig.clock.Now() > std::chrono::seconds(30) && rig.console.KeysLeft() == 0)
      rig.console.PressKey(' ');
  };
  std::string screen = rig.Run({"NEW.BAS", "OLD.BAS"});
  EXPECT_NE(screen.find("Waiting for Pocket Computer. Press a key to stop.\nNothing received.\n"),
            std::string::npos);
  EXPECT_EQ(screen.find("Overwrite"), std::string::npos);  // the later name is not asked about
  EXPECT_FALSE(Exists("NEW.BAS"));
  EXPECT_EQ(ReadFile("OLD.BAS"), "old");
}

TEST(Empfang, OverwriteAnswersAndTheOldFileStaysUntilTheNewOneIsComplete) {
  TempDir dir;
  WriteFile("P.BAS", "old");
  {
    EmpfangRig rig;
    rig.com1.Transmit("10 NEW\r\x1A");
    std::string screen = rig.Run({"P.BAS"}, "n");
    EXPECT_NE(screen.find("Overwrite file P.BAS (y/n/a)?\nFile P.BAS skipped.\n"),
              std::string::npos);
    EXPECT_EQ(ReadFile("P.BAS"), "old");
  }
  {
    EmpfangRig rig;
    rig.com1.Transmit("10 NEW\r\x1A");
    bool checked = false;
    rig.console.on_keyboard_look = [&] {
      if (rig.com1.Untransmitted() == 3 && !checked) {
        EXPECT_EQ(ReadFile("P.BAS"), "old");  // still, while the new one arrives
        checked = true;
      }
    };
    std::string screen = rig.Run({"P.BAS"}, "y");
    EXPECT_NE(screen.find("Overwrite file P.BAS (y/n/a)?\nWaiting for Pocket Computer."),
              std::string::npos)
        << screen;  // no "Overwriting" line
    EXPECT_EQ(ReadFile("P.BAS"), "10 NEW\r");
    EXPECT_TRUE(checked);
  }
  {
    EmpfangRig rig;
    rig.com1.Transmit("10 NEWER\r\x1A");
    rig.console.on_keyboard_look = [&] {
      if (rig.com1.Untransmitted() == 5) RequestStop(2);  // Ctrl-C in the middle
    };
    rig.Run({"P.BAS"}, "y");
    EXPECT_EQ(rig.exit_code, 255);
    EXPECT_EQ(ReadFile("P.BAS"), "10 NEW\r");
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);  // P.BAS and varnel.ini: no temporary file
  }
}

TEST(Empfang, DamagedBytesAreCountedAndTheFileIsKept) {
  TempDir dir;
  EmpfangRig rig;
  rig.com1.Transmit("10 A\r20 B\r\x1A");
  rig.com1.DamageByte(2);
  rig.com1.DamageByte(7);
  std::string screen = rig.Run({"P.BAS"});
  EXPECT_NE(screen.find("fertig. 10 bytes, 2 lines.\n"
                        "2 bytes arrived damaged (framing 2, parity 0, overrun 0): check the "
                        "speed and the cable.\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(ReadFile("P.BAS"), "10 A\r20 B\r");
  EXPECT_EQ(rig.exit_code, 1);
}

TEST(Empfang, RtsHoldsTheSenderWhileTheDiskIsSlow) {
  TempDir dir;
  WriteFile("varnel.ini", "1\n9600\n");
  std::string program = Program(2000).substr(0, 40000);
  EmpfangRig rig;
  rig.com1.Transmit(program + "\x1A");
  int looks = 0;
  // Now and then a write takes five seconds, in which the port is not served.
  rig.console.on_keyboard_look = [&] {
    if (++looks % 500 == 0) rig.clock.Advance(std::chrono::seconds(5));
  };
  std::string screen = rig.Run({"BIG.BAS"});
  EXPECT_EQ(ReadFile("BIG.BAS"), program);
  EXPECT_GT(rig.com1.RtsDrops(), 0);  // the driver dropped RTS, and the sender waited
  EXPECT_EQ(rig.exit_code, 0) << screen;
}

TEST(Empfang, RoundTripThroughThePocketComputer) {
  TempDir dir;
  const std::string program = Program(30);
  WriteFile("PROG.BAS", program);
  testing::SerialRig rig(PocketMode::kLoadingProgram);
  rig.com1.SetStoreTime(std::chrono::milliseconds(20));
  rig.Run(varnel::RunVarnel, {"PROG.BAS"});
  rig.clock.Advance(std::chrono::seconds(1));  // the last byte reaches it
  rig.com1.GetModemLines();
  ASSERT_EQ(rig.com1.Received(), program);
  // The pocket computer sends back what it stored.
  rig.com1.Transmit(rig.com1.Received() + "\x1A");
  rig.console.ClearCapture();
  rig.Run(RunEmpfang, {"BACK.BAS"});
  EXPECT_EQ(ReadFile("BACK.BAS"), program);
}

TEST(Empfang, SomethingThatIsNoPlainFileIsNeverReplaced) {
  TempDir dir;
  std::filesystem::create_directory("DIR.BAS");
  EmpfangRig rig;
  std::string screen = rig.Run({"DIR.BAS"});
  EXPECT_EQ(rig.exit_code, 5);
  EXPECT_NE(screen.find("COM 1 open!\nRuntime error 005 at "), std::string::npos) << screen;
  EXPECT_TRUE(std::filesystem::is_directory("DIR.BAS"));
}

TEST(Empfang, NoArgumentsAsksOnTheBannerLineAndAnEmptyNameEnds) {
  TempDir dir;
  EmpfangRig rig;
  EXPECT_EQ(rig.Run({}, "\r"), "\fEmpfang Enter file: ");
  EXPECT_EQ(rig.exit_code, 0);
  EmpfangRig typed;
  typed.com1.Transmit("1\r\x1A");
  std::string screen = typed.Run({}, "T.BAS\r");
  EXPECT_EQ(screen.find("\fEmpfang Enter file: T.BAS\nCOM 1 open!\n"), 0u) << screen;
  EXPECT_EQ(ReadFile("T.BAS"), "1\r");
}

}  // namespace
}  // namespace pc::empfang
