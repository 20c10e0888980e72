// empfang in-process, with a simulated pocket computer on a test clock: ordinary runs (the
// end-of-file byte, the idle time, keys, the overwrite question), damage and RTS, failures
// after which what arrived is kept and named, the names checked before the first wait, and
// the charset.
#include "receiver/empfang.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "base/stop_signals.hpp"
#include "doubles/pocket_computer.hpp"
#include "sender/varnel.hpp"
#include "tests/empfang_rig.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::empfang {
namespace {

using serial::PocketMode;
using testing::EmpfangRig;
using testing::EntriesIn;
using testing::Exists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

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

// empfang takes a program as it comes, whatever model sends it: a model= that names none
// stops varnel, not empfang, and is not said.
TEST(Empfang, AModelThatIsNonePassesOver) {
  TempDir dir;
  WriteFile("varnel.ini", "1\r\n1200\r\nmodel=1500\r\n");
  EmpfangRig rig;
  rig.com1.Transmit("10 END\r\x1A");
  ::testing::internal::CaptureStderr();
  rig.Run({"P.BAS"});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(rig.exit_code, 0);
  EXPECT_EQ(ReadFile("P.BAS"), "10 END\r");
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
  std::string screen = rig.Run({"NEW.BAS", "OLD.BAS"}, "y");
  // Every name is asked about before the first wait; the key ends the run's later files.
  EXPECT_EQ(screen.substr(screen.find("COM 1 open!")),
            "COM 1 open!\n"
            "Overwrite file OLD.BAS (y/n/a)?\n"
            "Waiting for Pocket Computer. Press a key to stop.\nNothing received.\n");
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
}

// A stop in the middle of a file (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT) leaves the old file as it
// was and keeps what arrived beside it, said once the screen's last words are written; the
// exit codes are those of the stop.
TEST(Empfang, AStopDuringAFileKeepsWhatArrivedBeside) {
  struct Case {
    int signal;
    int exit_code;
  };
  constexpr int kHangup = 1;  // SIGHUP's number, which the Windows build gives a closed console
  const Case cases[] = {{SIGINT, 255}, {SIGTERM, 128 + SIGTERM}, {kHangup, 128 + kHangup}};
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile("P.BAS", "old");
    EmpfangRig rig;
    rig.com1.Transmit("10 NEWER\r\x1A");
    rig.console.on_keyboard_look = [&] {
      if (rig.com1.Untransmitted() == 5) RequestStop(c.signal);
    };
    ::testing::internal::CaptureStderr();
    std::string screen = rig.Run({"P.BAS", "LATER.BAS"}, "y");
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.exit_code, c.exit_code);
    EXPECT_EQ(ReadFile("P.BAS"), "old");
    std::string kept = ReadFile("P.BAS.received");
    EXPECT_EQ(kept, std::string("10 NEWER").substr(0, kept.size()));
    EXPECT_GE(kept.size(), 4u);
    EXPECT_EQ(said, "P.BAS: the run was stopped; the " + std::to_string(kept.size()) +
                        " bytes received are in P.BAS.received\n");
    EXPECT_EQ(EntriesIn(dir.Path()), 3u);  // and varnel.ini: no temporary file
    EXPECT_FALSE(Exists("LATER.BAS"));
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

// At 9600 baud several bytes reach the ring between two looks: the start of the next file
// must not be thrown away, also when that file's name was asked about.
TEST(Empfang, BackToBackFilesAtFullSpeedLoseNothing) {
  TempDir dir;
  WriteFile("varnel.ini", "1\n9600\n");
  WriteFile("B.BAS", "old");
  EmpfangRig rig;
  rig.com1.Transmit(
      "10 A\r\x1A"
      "20 B\r30 C\r\x1A");
  std::string screen = rig.Run({"A.BAS", "B.BAS"}, "y");
  EXPECT_EQ(ReadFile("A.BAS"), "10 A\r");
  EXPECT_EQ(ReadFile("B.BAS"), "20 B\r30 C\r");
  EXPECT_EQ(screen.substr(screen.find("COM 1 open!")),
            "COM 1 open!\n"
            "Overwrite file B.BAS (y/n/a)?\n"
            "Waiting for Pocket Computer. Press a key to stop.\n"
            "Receiving file A.BAS.fertig. 5 bytes, 1 line.\n"
            "Waiting for Pocket Computer. Press a key to stop.\n"
            "Receiving file B.BAS.fertig. 10 bytes, 2 lines.\n");
  EXPECT_EQ(rig.exit_code, 0);
}

// An end-of-file byte with nothing before it is no file: nothing is made or replaced, and
// the next name follows.
TEST(Empfang, AnEmptyFileReplacesNothing) {
  TempDir dir;
  WriteFile("OLD.BAS", "old program\r");
  EmpfangRig rig;
  rig.com1.Transmit(
      "\x1A"
      "10 A\r\x1A");
  std::string screen = rig.Run({"OLD.BAS", "NEW.BAS"}, "y");
  EXPECT_EQ(ReadFile("OLD.BAS"), "old program\r");
  EXPECT_EQ(ReadFile("NEW.BAS"), "10 A\r");
  EXPECT_NE(screen.find("stop.\nNothing received.\nWaiting for Pocket Computer."),
            std::string::npos)
      << screen;
  EXPECT_EQ(rig.exit_code, 0);
}

// Damage is counted per byte, as numbers: bytes dropped at a full ring, line errors in a
// row, and none of the noise that came before the file's first byte.
TEST(Empfang, EveryDamagedByteOfTheFileIsCountedOnce) {
  struct Case {
    const char* what;
    std::function<void(EmpfangRig&)> script;
    std::string file_line, damage_line;
  };
  const std::string five_thousand(5001, 'x');
  const Case cases[] = {
      {"5,001 bytes at once overflow the ring",
       [&](EmpfangRig& rig) {
         // All at once, once the file is waited for (what came before is no file's).
         rig.console.on_keyboard_look = [&rig, &five_thousand, fed = false]() mutable {
           if (!fed) rig.com1.FeedReceived(five_thousand);
           fed = true;
         };
       },
       "fertig. 3000 bytes", "2001 bytes arrived damaged (framing 0, parity 0, overrun 2001)"},
      {"five damaged bytes in a row",
       [](EmpfangRig& rig) {
         rig.com1.Transmit("10 PRINT\r\x1A");
         for (size_t byte = 2; byte < 7; ++byte) rig.com1.DamageByte(byte);
       },
       "fertig. 9 bytes", "5 bytes arrived damaged (framing 5, parity 0, overrun 0)"},
      {"noise before the first byte",
       [](EmpfangRig& rig) {
         rig.console.on_keyboard_look = [&rig, sent = false]() mutable {
           if (sent || rig.clock.Now() < std::chrono::seconds(1)) return;
           rig.com1.CountLineErrors({.framing = 2, .parity = 1, .overrun = 1});
           rig.com1.Transmit("10 A\r\x1A");
           sent = true;
         };
       },
       "fertig. 5 bytes", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile("varnel.ini", "1\n9600\nreceive_idle=1\n");
    EmpfangRig rig;
    c.script(rig);
    std::string screen = rig.Run({"P.BAS"});
    EXPECT_NE(screen.find(c.file_line), std::string::npos) << c.what << "\n" << screen;
    if (c.damage_line.empty()) {
      EXPECT_EQ(screen.find("damaged"), std::string::npos) << c.what << "\n" << screen;
      EXPECT_EQ(rig.exit_code, 0) << c.what;
    } else {
      EXPECT_NE(screen.find(c.damage_line + ": check the speed and the cable.\n"),
                std::string::npos)
          << c.what << "\n"
          << screen;
      EXPECT_EQ(rig.exit_code, 1) << c.what;
    }
  }
}

// A device that stops working in the middle of a file ends the run at once: the old file
// stays, what arrived is kept beside it, and no temporary file is left.
TEST(Empfang, ADeviceThatStopsWorkingKeepsTheOldFileAndWhatArrived) {
  TempDir dir;
  WriteFile("P.BAS", "old");
  EmpfangRig rig;
  rig.com1.Transmit("10 A\r20 B\r30 C\r\x1A");
  rig.console.on_keyboard_look = [&] {
    if (rig.com1.Untransmitted() == 7) rig.com1.StopWorking();
  };
  ::testing::internal::CaptureStderr();
  std::string screen = rig.Run({"P.BAS", "LATER.BAS"}, "y");
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rig.exit_code, 1);
  EXPECT_EQ(ReadFile("P.BAS"), "old");
  std::string kept = ReadFile("P.BAS.received");
  EXPECT_EQ(kept, std::string("10 A\r20 B\r30 C\r\x1A").substr(0, kept.size()));
  EXPECT_GE(kept.size(), 8u);
  EXPECT_NE(said.find("P.BAS: the device stopped working; the " + std::to_string(kept.size()) +
                      " bytes received are in "),
            std::string::npos)
      << said;
  EXPECT_FALSE(Exists("LATER.BAS"));
  EXPECT_EQ(screen.find("fertig."), std::string::npos) << screen;
  EXPECT_EQ(EntriesIn(dir.Path()), 3u);  // P.BAS, P.BAS.received, varnel.ini
}

// A name that changed while the file arrived is not replaced, and the received program is
// kept under a free name beside it.
TEST(Empfang, AReplacementThatFailsKeepsTheReceivedBytesBeside) {
  TempDir dir;
  WriteFile("P.BAS", "old");
  WriteFile("P.BAS.received", "an earlier one");
  EmpfangRig rig;
  rig.com1.Transmit("10 NEW\r\x1A");
  rig.console.on_keyboard_look = [&] {
    if (rig.com1.Untransmitted() == 3) WriteFile("P.BAS", "saved by an editor meanwhile");
  };
  ::testing::internal::CaptureStderr();
  std::string screen = rig.Run({"P.BAS"}, "y");
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rig.exit_code, 5);
  EXPECT_EQ(ReadFile("P.BAS"), "saved by an editor meanwhile");
  EXPECT_EQ(ReadFile("P.BAS.received"), "an earlier one");
  EXPECT_EQ(ReadFile("P.BAS.received.1"), "10 NEW\r");
  EXPECT_NE(said.find("P.BAS.received.1"), std::string::npos) << said;
  EXPECT_EQ(EntriesIn(dir.Path()), 4u);
}

// A name whose file changed while the file arrived, or that another program took meanwhile,
// is never replaced: the user's file stays as it is, and the received program goes beside it.
TEST(Empfang, ANameThatChangesMeanwhileIsNeverReplaced) {
  struct Case {
    const char* what;
    bool exists;  // before the run
    std::function<void()> meanwhile;
    std::string stays;  // in P.BAS after the run
  };
  const Case cases[] = {
      {"a new file saved there", false, [] { WriteFile("P.BAS", "saved meanwhile"); },
       "saved meanwhile"},
      {"made read-only", true,
       [] { std::filesystem::permissions("P.BAS", std::filesystem::perms::owner_read); }, "old"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.exists) WriteFile("P.BAS", "old");
    EmpfangRig rig;
    rig.com1.Transmit("10 NEW\r\x1A");
    rig.console.on_keyboard_look = [&, done = false]() mutable {
      if (rig.com1.Untransmitted() == 3 && !done) c.meanwhile();
      done |= rig.com1.Untransmitted() == 3;
    };
    ::testing::internal::CaptureStderr();
    rig.Run({"P.BAS", "LATER.BAS"}, "y");
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.exit_code, 5) << c.what;
    EXPECT_EQ(ReadFile("P.BAS"), c.stays) << c.what;
    EXPECT_EQ(ReadFile("P.BAS.received"), "10 NEW\r") << c.what;
    EXPECT_NE(said.find("the 7 bytes received are in P.BAS.received"), std::string::npos)
        << c.what << ": " << said;
    EXPECT_FALSE(Exists("LATER.BAS")) << c.what;
    EXPECT_EQ(EntriesIn(dir.Path()), 3u) << c.what;
  }
}

// Where no NAME.received can be made (the suffix makes the name longer than the host takes),
// the bytes stay in the temporary file, which is named: never deleted, never said lost.
TEST(Empfang, BytesThatNoNameCanHoldStayWhereTheyAre) {
  TempDir dir;
  const std::string name = std::string(250, 'N') + ".BAS";
  EmpfangRig rig;
  rig.com1.Transmit("10 NEWER\r\x1A");
  rig.console.on_keyboard_look = [&] {
    if (rig.com1.Untransmitted() == 5) RequestStop(SIGINT);
  };
  ::testing::internal::CaptureStderr();
  rig.Run({name}, "y");
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rig.exit_code, 255);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().filename() != "varnel.ini") left.push_back(entry.path().filename().string());
  ASSERT_EQ(left.size(), 1u);
  std::string kept = ReadFile(left[0]);
  EXPECT_EQ(kept, std::string("10 NEWER").substr(0, kept.size()));
  EXPECT_GE(kept.size(), 4u);
  EXPECT_NE(said.find("received are in " + left[0]), std::string::npos) << said;
  EXPECT_EQ(said.find("could not be kept"), std::string::npos) << said;
}

// The time empfang was stopped (Ctrl-Z, then fg) is no idle time, and bytes that wait at the
// port when it goes on are taken before the idle time is judged: the file goes on.
TEST(Empfang, ATimeStoppedLongerThanTheIdleTimeDoesNotEndTheFile) {
  struct Case {
    const char* what;
    bool continued_seen;  // the continue reached empfang (SIGCONT)
    bool waiting;         // the bytes sent while it was stopped wait at the port
  };
  const Case cases[] = {{"bytes sent after the continue", true, false},
                        {"bytes that wait at the port", false, true}};
  const std::string first = Program(26), second = Program(40).substr(first.size());
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile("varnel.ini", "1\n1200\nreceive_idle=3\n");
    EmpfangRig rig;
    rig.com1.Transmit(first);
    rig.console.on_keyboard_look = [&, stopped = false]() mutable {
      if (stopped || rig.com1.Untransmitted() != 0) return;
      stopped = true;
      rig.clock.Advance(std::chrono::milliseconds(4500));
      if (c.continued_seen) NoteContinued();
      if (c.waiting) {
        rig.com1.FeedReceived(second + "\x1A");
      } else {
        rig.com1.Transmit(second + "\x1A");
      }
    };
    std::string screen = rig.Run({"P.BAS"});
    EXPECT_EQ(ReadFile("P.BAS"), first + second) << c.what;
    EXPECT_NE(screen.find("fertig. " + std::to_string(first.size() + second.size()) + " bytes"),
              std::string::npos)
        << c.what << "\n"
        << screen;
  }
}

// A target that cannot be written stops the run before the pocket computer is waited for.
TEST(Empfang, TargetsAreCheckedBeforeTheFirstWait) {
  struct Case {
    std::string name;
    int exit_code;
  };
  TempDir dir;
  WriteFile("RO.BAS", "old");
  std::filesystem::permissions("RO.BAS", std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
  // The host's own codes: a name longer than the host takes is 3 on both; POSIX says ENOENT
  // for a missing folder, wine's Windows (as DOS did) "path not found".
  constexpr int kLongName = 3;
#ifdef _WIN32
  constexpr int kNoFolder = 3;
#else
  constexpr int kNoFolder = 2;
#endif
  const Case cases[] = {
      {"RO.BAS", 5},                                // no write bit: refused for root too
      {std::string(300, 'N') + ".BAS", kLongName},  // longer than the host takes
      {"no/such/folder/P.BAS", kNoFolder},
  };
  for (const Case& c : cases) {
    EmpfangRig rig;
    rig.com1.Transmit("10 A\r\x1A");
    std::string screen = rig.Run({"OK.BAS", c.name});
    EXPECT_EQ(rig.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(screen.find("Waiting"), std::string::npos) << screen;
    EXPECT_FALSE(Exists("OK.BAS"));
  }
  EXPECT_EQ(ReadFile("RO.BAS"), "old");
}

// With a charset, the file holds the codes as text; the counts are of what arrived.
TEST(Empfang, ACharsetWritesTheCodesAsText) {
  struct Case {
    const char* charset;
    std::string file;
  } cases[] = {
      {"utf8", "10 \"\xC2\xA5\xEF\xBD\xA6\xE2\x99\xA0\xCF\x80[00][5B]PI]\"\r"},
      {"ascii", "10 \"[Y][A6][SPADE][PI][00][5B]PI]\"\r"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile("varnel.ini", std::string("1\r\n1200\r\ncharset=") + c.charset + "\r\n");
    EmpfangRig rig;
    rig.com1.Transmit(std::string("10 \"\x5C\xA6\xF5\xFB\x00[PI]\"\r\x1A", 16));
    std::string screen = rig.Run({"P.BAS"});
    EXPECT_EQ(ReadFile("P.BAS"), c.file) << c.charset;
    EXPECT_NE(screen.find("fertig. 15 bytes, 1 line.\n"), std::string::npos) << screen;
  }
}

// A stop while a charset holds a "[" back (it may begin a placeholder): the kept file holds
// the text of the bytes before it, and standard error says that the last byte is not in it.
TEST(Empfang, AStopWithACharsetSaysWhichBytesTheTextHolds) {
  TempDir dir;
  WriteFile("varnel.ini", "1\r\n1200\r\ncharset=utf8\r\n");
  EmpfangRig rig;
  rig.com1.Transmit("10 \xFB[PI]\r\x1A");
  rig.console.on_keyboard_look = [&] {
    if (rig.com1.Untransmitted() == 5) RequestStop(SIGTERM);  // "10 \xFB[" has come
  };
  ::testing::internal::CaptureStderr();
  rig.Run({"P.BAS"});
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rig.exit_code, 128 + SIGTERM);
  EXPECT_EQ(ReadFile("P.BAS.received"), "10 \xCF\x80");
  EXPECT_EQ(said,
            "P.BAS: the run was stopped; P.BAS.received holds the text of the first 4 of the 5 "
            "bytes received (5 bytes); the other 1 was not written\n");
}

}  // namespace
}  // namespace pc::empfang
