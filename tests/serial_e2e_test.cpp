// varnel and harlix as real processes, with COM1 mapped onto a pseudo-terminal: the bytes
// that reach the device, the device's settings afterwards, Ctrl-C and signals while waiting.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include "tests/pty_pair.hpp"
#include "tests/pty_run.hpp"
#include "tests/temp_dir.hpp"

namespace pc::testing {
namespace {

const std::string kVarnel = PC_VARNEL;
const std::string kHarlix = PC_HARLIX;
const std::string kEmpfang = PC_EMPFANG;

using SerialDevice = PtyPair;

TEST(SerialBinaries, VarnelSendsTheFileInOrderAndGivesTheDeviceBack) {
  TempDir dir;
  SerialDevice com1;
  std::string program;
  for (int line = 10; line <= 300; line += 10)
    program += std::to_string(line) + " PRINT \"LINE " + std::to_string(line) + "\"\r\n";
  WriteFile("PROG.BAS", program);
  PtyProcess varnel({kVarnel, "PROG.BAS"}, {"COM1=" + com1.device_name});
  EXPECT_EQ(com1.Read(program.size()), program);
  EXPECT_EQ(varnel.Wait(), 0);
  EXPECT_NE(varnel.Output().find("COM1: " + com1.device_name +
                                 " has no modem lines; CTS and DCD are "
                                 "taken as on"),
            std::string::npos);
  EXPECT_NE(varnel.Output().find("Sending file PROG.BAS..........fertig.\r\n"), std::string::npos)
      << varnel.Output();
  EXPECT_TRUE(com1.DeviceSettingsAsBefore());
  EXPECT_EQ(ReadFile("varnel.ini"), "1\r\n1200\r\n");
}

TEST(SerialBinaries, VarnelCtrlCWhileWaitingForAnAbsentPort) {
  TempDir dir;
  WriteFile("PROG.BAS", "10 END\r\n");
  PtyProcess varnel({kVarnel, "PROG.BAS"}, {"COM1=/nonexistent/ttyS7"});
  termios before = varnel.InitialAttributes();
  ASSERT_TRUE(varnel.WaitFor("Waiting for Pocket Computer.\r\n"));
  EXPECT_NE(varnel.Output().find("COM1: cannot open /nonexistent/ttyS7: No such file or directory"),
            std::string::npos);
  varnel.Send("\x03");
  EXPECT_EQ(varnel.Wait(), 255);
  EXPECT_NE(varnel.Output().find("^C\r\n"), std::string::npos);
  termios after = varnel.Attributes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST(SerialBinaries, VarnelSigtermWhileWaitingRestoresTheDevice) {
  TempDir dir;
  SerialDevice com1;
  WriteFile("varnel.ini", "1\r\n9600\r\n");
  WriteFile("BIG.BAS", std::string(200000, 'x'));  // more than the device's queue holds
  PtyProcess varnel({kVarnel, "BIG.BAS"}, {"COM1=" + com1.device_name});
  ASSERT_TRUE(varnel.WaitFor("Sending file BIG.BAS."));
  varnel.Signal(SIGTERM);
  EXPECT_EQ(varnel.Wait(), 128 + SIGTERM);
  EXPECT_TRUE(com1.DeviceSettingsAsBefore());
}

// varnel's notes on a program come before its first byte, and so before "Sending file": the
// checks' notes, and those on characters a charset cannot translate (also with check=off).
TEST(SerialBinaries, VarnelNotesComeBeforeTheTransfer) {
  struct Case {
    std::string settings, program, note;
  } cases[] = {
      {"1\r\n1200\r\n", "10 GOTO 99\r", "P.BAS:1: line 10: GOTO 99: there is no line 99\r\n"},
      {"1\r\n1200\r\ncharset=utf8\r\ncheck=off\r\n", "10 A\r20 \"\xE2\x82\xAC\"\r",
       "P.BAS:2: \\xE2\\x82\\xAC has no PC-1360 code"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    SerialDevice com1;
    WriteFile("varnel.ini", c.settings);
    WriteFile("P.BAS", c.program);
    PtyProcess varnel({kVarnel, "P.BAS"}, {"COM1=" + com1.device_name});
    EXPECT_EQ(com1.Read(c.program.size()), c.program);
    EXPECT_EQ(varnel.Wait(), 0);
    size_t note = varnel.Output().find(c.note);
    ASSERT_NE(note, std::string::npos) << varnel.Output();
    EXPECT_LT(note, varnel.Output().find("Sending file P.BAS.")) << varnel.Output();
    // The progress line whole: its dots and nothing else up to "fertig.".
    size_t line = varnel.Output().find("Sending file P.BAS.");
    size_t end = varnel.Output().find("fertig.\r\n", line);
    ASSERT_NE(end, std::string::npos) << varnel.Output();
    EXPECT_EQ(varnel.Output().find_first_not_of('.', line + 19), end) << varnel.Output();
  }
}

// With charset=utf8, a program of the pocket computer's own characters comes in as UTF-8
// text and goes back out as the codes it was.
TEST(SerialBinaries, CharsetRoundTripThroughBothPrograms) {
  TempDir dir;
  SerialDevice com1;
  WriteFile("varnel.ini", "1\r\n1200\r\ncharset=utf8\r\n");
  const std::string codes = "10 PRINT \"\x5C\xA6\xF5\xFB\"\r";
  {
    PtyProcess empfang({kEmpfang, "BACK.BAS"}, {"COM1=" + com1.device_name});
    ASSERT_TRUE(empfang.WaitFor("Press a key to stop.\r\n"));
    std::string sent = codes + "\x1A";
    ASSERT_EQ(::write(com1.controller, sent.data(), sent.size()),
              static_cast<ssize_t>(sent.size()));
    EXPECT_EQ(empfang.Wait(), 0) << empfang.Output();
  }
  EXPECT_EQ(ReadFile("BACK.BAS"), "10 PRINT \"\xC2\xA5\xEF\xBD\xA6\xE2\x99\xA0\xCF\x80\"\r");
  PtyProcess varnel({kVarnel, "BACK.BAS"}, {"COM1=" + com1.device_name});
  EXPECT_EQ(com1.Read(codes.size()), codes);
  EXPECT_EQ(varnel.Wait(), 0) << varnel.Output();
}

TEST(SerialBinaries, VarnelDeviceThatStopsWorkingEndsWithExitCode1) {
  TempDir dir;
  SerialDevice com1;
  WriteFile("varnel.ini", "1\r\n9600\r\n");
  WriteFile("BIG.BAS", std::string(200000, 'x'));
  PtyProcess varnel({kVarnel, "BIG.BAS"}, {"COM1=" + com1.device_name});
  EXPECT_GE(com1.Read(100).size(), 100u);
  ::close(com1.controller);  // the far end goes away, as an adapter pulled out
  com1.controller = -1;
  ASSERT_TRUE(varnel.WaitFor(" stopped working: Input/output error\r\n")) << varnel.Output();
  // The wait notices it and ends at once; no key is needed.
  EXPECT_EQ(varnel.Wait(std::chrono::seconds(5)), 1);
  EXPECT_NE(varnel.Output().find("fertig.\r\n"), std::string::npos);
  EXPECT_EQ(varnel.Output().find("stopped working"), varnel.Output().rfind("stopped working"));
}

// Every wait watches the device: a far end that hangs up during a long pause after a line,
// or in the middle of a file that empfang receives, is noticed at once.
TEST(SerialBinaries, AFarEndThatHangsUpIsNoticedInEveryWait) {
  {
    TempDir dir;
    SerialDevice com1;
    WriteFile("varnel.ini", "1\r\n9600\r\nline_delay=10000\r\n");
    WriteFile("P.BAS", "10 A\r20 B\r");
    WriteFile("LATER.BAS", "30 C\r");
    PtyProcess varnel({kVarnel, "P.BAS", "LATER.BAS"}, {"COM1=" + com1.device_name});
    EXPECT_EQ(com1.Read(5), "10 A\r");  // then it pauses for ten seconds
    ::close(com1.controller);
    com1.controller = -1;
    EXPECT_EQ(varnel.Wait(std::chrono::seconds(5)), 1) << varnel.Output();
    EXPECT_NE(varnel.Output().find(" stopped working: "), std::string::npos) << varnel.Output();
  }
  TempDir dir;
  SerialDevice com1;
  WriteFile("varnel.ini", "1\r\n9600\r\nreceive_idle=60\r\n");
  WriteFile("OLD.BAS", std::string(350, 'o'));
  PtyProcess empfang({kEmpfang, "OLD.BAS", "LATER.BAS"}, {"COM1=" + com1.device_name});
  ASSERT_TRUE(empfang.WaitFor("(y/n/a)?"));
  empfang.Send("y");
  ASSERT_TRUE(empfang.WaitFor("Press a key to stop.\r\n"));
  std::string part;
  for (int line = 10; part.size() < 2000; line += 10) part += std::to_string(line) + " PRINT\r";
  ASSERT_EQ(::write(com1.controller, part.data(), part.size()), static_cast<ssize_t>(part.size()));
  ASSERT_TRUE(empfang.WaitFor("Receiving file OLD.BAS.."));  // 1,024 bytes are written
  ::close(com1.controller);
  com1.controller = -1;
  EXPECT_EQ(empfang.Wait(std::chrono::seconds(5)), 1) << empfang.Output();
  EXPECT_NE(empfang.Output().find(" stopped working: "), std::string::npos) << empfang.Output();
  EXPECT_EQ(empfang.Output().find("fertig."), std::string::npos) << empfang.Output();
  EXPECT_EQ(ReadFile("OLD.BAS"), std::string(350, 'o'));
  // What arrived before the hangup (the kernel drops what the device had not read yet).
  std::string kept = ReadFile("OLD.BAS.received");
  EXPECT_GE(kept.size(), 1024u);
  EXPECT_EQ(kept, part.substr(0, kept.size()));
  EXPECT_FALSE(Exists("LATER.BAS"));
  EXPECT_EQ(EntriesIn("."), 3u);  // no temporary file
}

TEST(SerialBinaries, VarnelKeyStopsWhileTheDeviceTakesNoMoreBytes) {
  TempDir dir;
  SerialDevice com1;  // never read: the device's queue fills and stays full
  WriteFile("varnel.ini", "1\r\n9600\r\n");
  WriteFile("BIG.BAS", std::string(200000, 'x'));
  WriteFile("NEXT.BAS", "10 END\r\n");
  PtyProcess varnel({kVarnel, "BIG.BAS", "NEXT.BAS"}, {"COM1=" + com1.device_name});
  ASSERT_TRUE(varnel.WaitFor("Sending file BIG.BAS."));
  varnel.WaitUntilWritesStop();  // the device takes no more
  varnel.Send("q");
  EXPECT_EQ(varnel.Wait(std::chrono::seconds(10)), 0);
  EXPECT_NE(varnel.Output().find("fertig.\r\nfertig.\r\n"), std::string::npos) << varnel.Output();
  EXPECT_TRUE(com1.DeviceSettingsAsBefore());
}

TEST(SerialBinaries, VarnelPausesAndXonXoffOverAPseudoTerminal) {
  TempDir dir;
  SerialDevice com1;
  WriteFile("varnel.ini", "1\r\n9600\r\nhandshake=xon\r\nchar_delay=5\r\nline_delay=40\r\n");
  const std::string program = "10 A\r20 B\r30 C\r";  // 15 bytes, 3 of them CRs
  WriteFile("P.BAS", program);
  PtyProcess varnel({kVarnel, "P.BAS"}, {"COM1=" + com1.device_name});
  auto start = std::chrono::steady_clock::now();
  std::string got = com1.Read(program.size());
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(got, program);
  // Only lower bounds: 14 pauses of 5 ms after the first byte, two more of 40 ms after CRs.
  EXPECT_GE(took, std::chrono::milliseconds(14 * 5 + 2 * 40 - 10));
  EXPECT_EQ(varnel.Wait(), 0);

  // XOFF from the far end holds the transfer, XON lets it go on; nothing is lost or reordered.
  WriteFile("varnel.ini", "1\r\n9600\r\nhandshake=xon\r\nchar_delay=2\r\n");
  std::string big;
  for (int line = 10; big.size() < 600; line += 10) big += std::to_string(line) + " PRINT \"X\"\r";
  WriteFile("BIG.BAS", big);
  PtyProcess held({kVarnel, "BIG.BAS"}, {"COM1=" + com1.device_name});
  got = com1.Read(50);
  ASSERT_EQ(::write(com1.controller, "\x13", 1), 1);
  // At most what was on its way comes now; then nothing.
  for (pollfd pending{com1.controller, POLLIN, 0}; ::poll(&pending, 1, 100) > 0;) {
    char byte;
    if (::read(com1.controller, &byte, 1) == 1) got.push_back(byte);
  }
  size_t before = got.size();
  EXPECT_LE(before, 53u);
  pollfd quiet{com1.controller, POLLIN, 0};
  EXPECT_EQ(::poll(&quiet, 1, 300), 0) << "bytes kept coming after XOFF";
  ASSERT_EQ(::write(com1.controller, "\x11", 1), 1);
  got += com1.Read(big.size() - got.size());
  EXPECT_GE(got.size(), before);
  EXPECT_EQ(got, big);
  EXPECT_EQ(held.Wait(), 0);
}

TEST(SerialBinaries, EmpfangReceivesWhatTheFarEndSends) {
  TempDir dir;
  SerialDevice com1;
  WriteFile("varnel.ini", "1\r\n9600\r\n");
  std::string program;
  for (int line = 10; program.size() < 2500; line += 10)
    program += std::to_string(line) + " PRINT \"LINE " + std::to_string(line) + "\"\r";
  PtyProcess empfang({kEmpfang, "BACKUP.BAS"}, {"COM1=" + com1.device_name});
  ASSERT_TRUE(empfang.WaitFor("Waiting for Pocket Computer. Press a key to stop.\r\n"));
  std::string sent = program + "\x1A";
  ASSERT_EQ(::write(com1.controller, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  EXPECT_EQ(empfang.Wait(), 0);
  EXPECT_EQ(ReadFile("BACKUP.BAS"), program);
  EXPECT_NE(empfang.Output().find("Receiving file BACKUP.BAS...fertig. " +
                                  std::to_string(program.size()) + " bytes, "),
            std::string::npos)
      << empfang.Output();
  EXPECT_TRUE(com1.DeviceSettingsAsBefore());
}

TEST(SerialBinaries, EmpfangKeyAndCtrlCGiveTerminalAndDeviceBack) {
  TempDir dir;
  SerialDevice com1;
  WriteFile("OLD.BAS", "old");
  {
    PtyProcess empfang({kEmpfang, "NEW.BAS"}, {"COM1=" + com1.device_name});
    termios before = empfang.InitialAttributes();
    ASSERT_TRUE(empfang.WaitFor("Press a key to stop.\r\n"));
    empfang.Send("q");
    EXPECT_EQ(empfang.Wait(), 0);
    EXPECT_NE(empfang.Output().find("Nothing received.\r\n"), std::string::npos);
    EXPECT_EQ(empfang.Attributes().c_lflag, before.c_lflag);
    EXPECT_FALSE(Exists("NEW.BAS"));
  }
  PtyProcess empfang({kEmpfang, "OLD.BAS"}, {"COM1=" + com1.device_name});
  termios before = empfang.InitialAttributes();
  ASSERT_TRUE(empfang.WaitFor("(y/n/a)?"));
  empfang.Send("y");
  ASSERT_TRUE(empfang.WaitFor("Press a key to stop.\r\n"));
  ASSERT_EQ(::write(com1.controller, "10 PART", 7), 7);
  ASSERT_TRUE(empfang.WaitFor("Receiving file OLD.BAS."));
  empfang.Send("\x03");
  EXPECT_EQ(empfang.Wait(), 255);
  EXPECT_EQ(empfang.Attributes().c_lflag, before.c_lflag);
  EXPECT_TRUE(com1.DeviceSettingsAsBefore());
  // The old file stays; what arrived is kept beside it, and said after the screen's "^C".
  EXPECT_EQ(ReadFile("OLD.BAS"), "old");
  std::string kept = ReadFile("OLD.BAS.received");  // what came at 1200 baud before the key
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept, std::string("10 PART").substr(0, kept.size()));
  EXPECT_EQ(EntriesIn("."), 3u);  // and varnel.ini: no temporary file
  EXPECT_NE(empfang.Output().find("Receiving file OLD.BAS.^C\r\nOLD.BAS: the run was stopped; "
                                  "the " +
                                  std::to_string(kept.size()) +
                                  (kept.size() == 1 ? " byte received is" : " bytes received are") +
                                  " in OLD.BAS.received\r\n"),
            std::string::npos)
      << empfang.Output();
}

// Root may write a read-only file, so this runs as an unprivileged user.
TEST(SerialBinaries, VarnelReadOnlySettingsStopBeforeTheScreenIsCleared) {
  TempDir dir;
  ::chmod(dir.Path().c_str(), 0777);
  WriteFile("varnel.ini", "1\r\n1200\r\n");
  ::chmod("varnel.ini", 0444);
  std::string output;
  EXPECT_EQ(RunInPty({kVarnel, "P.BAS"}, "", &output, {"COM1=/nonexistent"}, true), 5);
  EXPECT_EQ(output.substr(0, 21), "Runtime error 005 at ") << output;
}

TEST(SerialBinaries, EmpfangNeverReplacesAReadOnlyFile) {
  TempDir dir;
  ::chmod(dir.Path().c_str(), 0777);
  WriteFile("RO.BAS", "kept");
  ::chmod("RO.BAS", 0444);
  mode_t mask = ::umask(022);  // the program inherits it
  std::string output;
  EXPECT_EQ(RunInPty({kEmpfang, "RO.BAS"}, "", &output, {"COM1=/nonexistent"}, true), 5);
  EXPECT_NE(output.find("COM 1 open!\r\nRuntime error 005 at "), std::string::npos) << output;
  EXPECT_EQ(ReadFile("RO.BAS"), "kept");
  // The settings file it made has the rights of any new file (umask 022: rw-r--r--).
  struct stat info {};
  ASSERT_EQ(::stat("varnel.ini", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  ::umask(mask);
}

// A file of another owner that the user may write but whose owner a new file cannot get: the
// program is received all the same and kept beside it, and the file stays as it was.
TEST(SerialBinaries, EmpfangKeepsWhatArrivedWhereTheOldRightsCannotBeGiven) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another owner";
  TempDir dir;
  ::chmod(dir.Path().c_str(), 0777);
  SerialDevice com1;
  ::chmod(com1.device_name.c_str(), 0666);  // the unprivileged user's port
  WriteFile("varnel.ini", "1\r\n9600\r\n");
  ::chmod("varnel.ini", 0666);
  WriteFile("OLD.BAS", "old");
  ASSERT_EQ(::chown("OLD.BAS", 0, 65534), 0);
  ::chmod("OLD.BAS", 0664);
  PtyProcess empfang({kEmpfang, "OLD.BAS"}, {"COM1=" + com1.device_name}, true);
  ASSERT_TRUE(empfang.WaitFor("(y/n/a)?")) << empfang.Output();
  empfang.Send("y");
  ASSERT_TRUE(empfang.WaitFor("Press a key to stop.\r\n"));
  ASSERT_EQ(::write(com1.controller, "10 A\r\x1A", 6), 6);
  EXPECT_EQ(empfang.Wait(), 5) << empfang.Output();
  EXPECT_EQ(ReadFile("OLD.BAS"), "old");
  EXPECT_EQ(ReadFile("OLD.BAS.received"), "10 A\r");
  EXPECT_NE(empfang.Output().find("OLD.BAS: the old file's rights could not be given to the new "
                                  "one; the 5 bytes received are in OLD.BAS.received"),
            std::string::npos)
      << empfang.Output();
}

TEST(SerialBinaries, HarlixOverAPseudoTerminal) {
  SerialDevice com1;
  PtyProcess harlix({kHarlix}, {"COM1=" + com1.device_name});
  ASSERT_TRUE(harlix.WaitFor("Which COM Port (1 or 2)? "));
  harlix.Send("1");
  EXPECT_EQ(com1.Read(5), "LOVE\r");
  // A pseudo-terminal shows itself ready for ever: the message seems not to have arrived.
  ASSERT_TRUE(harlix.WaitFor("Press <ENTER> for exit!"));
  EXPECT_NE(harlix.Output().find("Perhaps the pin 3-3 connection is\r\ndamaged!"),
            std::string::npos);
  harlix.Send("x\r");
  EXPECT_EQ(harlix.Wait(), 0);
  EXPECT_TRUE(com1.DeviceSettingsAsBefore());
  // Once the run ended: what the port showed, after the screen's last line.
  const std::string& output = harlix.Output();
  const size_t advice = output.find(
      "this device has no modem lines (a pseudo-terminal, or an adapter without them): send "
      "with handshake=none and line_delay=60\r\n"
      "settings that fit in varnel.ini: handshake=none line_delay=60\r\n");
  EXPECT_NE(advice, std::string::npos) << output;
  EXPECT_GT(advice, output.find("Press <ENTER> for exit!")) << output;
}

TEST(SerialBinaries, HarlixInputClosedAtThePortQuestion) {
  std::string output;
  // Not a terminal, and nothing to read: no key can ever come.
  PtyProcess harlix({"/bin/sh", "-c", std::string(kHarlix) + " </dev/null"});
  EXPECT_EQ(harlix.Wait(), 255);
}

}  // namespace
}  // namespace pc::testing
