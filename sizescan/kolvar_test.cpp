#include "sizescan/kolvar.hpp"

#include <gtest/gtest.h>
#include <filesystem>
#include <string>

#include "base/run_error.hpp"
#include "doubles/scripted_console.hpp"
#include "tests/temp_dir.hpp"
#include "tests/tool_run.hpp"

namespace pc::kolvar {
namespace {

using pc::testing::ReadFile;
using pc::testing::ScriptedConsole;
using pc::testing::TempDir;
using pc::testing::WriteFile;

testing::ToolRun RunKolvarWith(std::vector<std::string> arguments, std::string_view answers = {}) {
  return testing::RunInProcess(RunKolvar, std::move(arguments), answers);
}

TEST(Kolvar, ReportsTwoLineProgramOnScreenAndInLog) {
  TempDir dir;
  WriteFile("PROG.TXT", "10 REM HALLO\r\n20 GOTO 10\r\n");
  testing::ToolRun run = RunKolvarWith({"PROG.TXT"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.screen,
            "\fKolvar PROG.TXT \n"
            "PROG.TXT\n"
            "First line: 10\n"
            "Last line: 20\n"
            "Scanning size... done: 19 bytes on PC-1360; 2 commands were detected!\n"
            "\n");
  EXPECT_EQ(ReadFile("prglist.txt"), "File: PROG.TXT, start line: 10, end line: 20, size: 19\r\n");
}

// With model= in varnel.ini the notes and the card line are that model's, said once with the
// codes note; the screen and the log stay the size rule's, as without it. A model= that names
// none is said once, and the PC-1360 is used with the charset.
TEST(Kolvar, TheModelOfVarnelIni) {
  TempDir dir;
  WriteFile("PROG.TXT", "10 ARUN\r\n20 GOTO 10\r\n");
  WriteFile("MORE.TXT", "10 END\r\n");
  const std::string screen =
      "\fKolvar PROG.TXT MORE.TXT \n"
      "PROG.TXT\n"
      "First line: 10\n"
      "Last line: 20\n"
      "Scanning size... done: 16 bytes on PC-1360; 1 commands were detected!\n"
      "\n"
      "MORE.TXT\n"
      "First line: 10\n"
      "Last line: 10\n"
      "Scanning size... done: 7 bytes on PC-1360; 0 commands were detected!\n"
      "\n";
  WriteFile("varnel.ini", "1\r\n1200\r\ncharset=utf8\r\nmodel=PC-1350\r\n");
  ::testing::internal::CaptureStderr();
  testing::ToolRun run = RunKolvarWith({"PROG.TXT", "MORE.TXT"});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "varnel.ini: charset=utf8 sends the PC-1360's codes, not confirmed for the PC-1350\n"
            "PROG.TXT:1: line 10: ARUN: no keyword of the PC-1350, which is believed to read A "
            "RUN (not confirmed)\n"
            "PROG.TXT: stored in 13 bytes: fits the PC-1350 without a card (3057 bytes left for "
            "variables)\n"
            "MORE.TXT: stored in 5 bytes: fits the PC-1350 without a card (3065 bytes left for "
            "variables)\n");
  EXPECT_EQ(run.screen, screen);
  const std::string log = ReadFile("prglist.txt");
  WriteFile("varnel.ini", "1\r\n1200\r\nmodel=1390\r\n");
  std::filesystem::remove("prglist.txt");
  ::testing::internal::CaptureStderr();
  run = RunKolvarWith({"PROG.TXT", "MORE.TXT"});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "varnel.ini line 3: model must be one of 1360, 1350, 2500, 1450, 1475, 1470U, 1360K, "
            "1365 or 1365K\n"
            "PROG.TXT: stored in 15 bytes: fits every card (2 KB card: 399 bytes left)\n"
            "MORE.TXT: stored in 6 bytes: fits every card (2 KB card: 408 bytes left)\n");
  EXPECT_EQ(run.screen, screen);
  EXPECT_EQ(ReadFile("prglist.txt"), log);
}

// A program whose remarks take bytes: the card line says what it would store without them and
// what that fits. With remarks=drop in varnel.ini the figure is that of what varnel sends, the
// notes are those of the lines as sent, and the line has no such end; the screen and the log
// stay the size rule's.
TEST(Kolvar, WhatTheRemarksCost) {
  TempDir dir;
  std::string program;
  for (int line = 1; line <= 40; ++line)
    program += std::to_string(line * 10) + " A=" + std::to_string(line) + ":REM " +
               std::string(60, 'x') + "\r\n";
  program += "500 REM " + std::string(300, 'y') + "\r\n";  // too long to store, as it is
  WriteFile("GAME.BAS", program);
  WriteFile("PLAIN.BAS", "10 END\r\n");
  ::testing::internal::CaptureStderr();
  testing::ToolRun run = RunKolvarWith({"GAME.BAS", "PLAIN.BAS"});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "GAME.BAS:41: line 500: 302 bytes: the PC-1360 cannot store more than 254 (kolvar "
            "counts the first 255)\n"
            "GAME.BAS: stored in 2831 bytes: needs an 8 KB card (3727 bytes left for "
            "variables); without remarks stored in 311 bytes: fits every card (2 KB card: 103 "
            "bytes left) with remarks=drop\n"
            "PLAIN.BAS: stored in 6 bytes: fits every card (2 KB card: 408 bytes left)\n");
  const std::string screen = run.screen;
  const std::string log = ReadFile("prglist.txt");
  WriteFile("varnel.ini", "1\r\n1200\r\nremarks=drop\r\n");
  std::filesystem::remove("prglist.txt");
  ::testing::internal::CaptureStderr();
  run = RunKolvarWith({"GAME.BAS", "PLAIN.BAS"});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "GAME.BAS: stored in 311 bytes: fits every card (2 KB card: 103 bytes left)\n"
            "PLAIN.BAS: stored in 6 bytes: fits every card (2 KB card: 408 bytes left)\n");
  EXPECT_EQ(run.screen, screen);
  EXPECT_EQ(ReadFile("prglist.txt"), log);
}

// A file's bytes and a name's never reach the terminal as control bytes: the banner, the name
// line and the first and last line numbers show them as \xHH (a program that starts with a
// terminal reset resets nothing); the log keeps them as they are. DEL is the control byte that
// every host's file names take; a name that is no file's may hold any.
TEST(Kolvar, ControlBytesFromFilesAndNamesAreShownAsEscapes) {
  TempDir dir;
  const std::string name = "E\x7F[2J.BAS";
  WriteFile(name,
            "\x1B"
            "c\x1B[2J PRINT\r\n20\x9B"
            "1 END\r\n");
  testing::ToolRun run = RunKolvarWith({name, "N\x1B[H.BAS"});
  EXPECT_EQ(run.screen.substr(0, run.screen.find("Scanning")),
            "\fKolvar E\\x7F[2J.BAS N\\x1B[H.BAS \n"
            "E\\x7F[2J.BAS\n"
            "First line: \\x1Bc\\x1B[2J\n"
            "Last line: 20\\x9B1\n");
  EXPECT_NE(run.screen.find("File N\\x1B[H.BAS not found!\n"), std::string::npos) << run.screen;
  EXPECT_EQ(run.screen.find('\x1B'), std::string::npos);
  EXPECT_EQ(ReadFile("prglist.txt"), "File: " + name +
                                         ", start line: \x1B"
                                         "c\x1B[2J, end line: 20\x9B"
                                         "1, size: 16\r\n");
}

TEST(Kolvar, MissingNameIsReportedAndTheNextIsScanned) {
  TempDir dir;
  WriteFile("B.BAS", "10 END\r");
  std::filesystem::create_directory("DIR");
  testing::ToolRun run = RunKolvarWith({"NOPE.BAS", "DIR", "B.BAS", "B.BAS"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.screen.find("File NOPE.BAS not found!\nFile DIR not found!\nB.BAS\n"),
            std::string::npos);
  // Scanned twice, logged twice; nothing for the missing ones.
  EXPECT_EQ(ReadFile("prglist.txt"),
            "File: B.BAS, start line: 10, end line: 10, size: 7\r\n"
            "File: B.BAS, start line: 10, end line: 10, size: 7\r\n");
}

TEST(Kolvar, TypedNameIsAskedOnTheBannerLine) {
  TempDir dir;
  WriteFile("my prog.txt", "10 PRINT A\r\n");
  testing::ToolRun run = RunKolvarWith({}, "my prog.txt\r");
  EXPECT_EQ(run.screen.substr(0, 40), "\fKolvar Enter file: my prog.txt\nmy prog.");
}

TEST(Kolvar, EmptyTypedNameEndsSilentlyWithTheLogCreated) {
  TempDir dir;
  testing::ToolRun run = RunKolvarWith({}, "\r");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.screen, "\fKolvar Enter file: ");
  EXPECT_EQ(ReadFile("prglist.txt"), "");
}

TEST(Kolvar, InputClosedBeforeAnyNameEndsLikeCtrlC) {
  TempDir dir;
  testing::ToolRun run = RunKolvarWith({});  // the scripted keyboard has no key at all
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.screen, "\fKolvar Enter file: ^C\n");
}

TEST(Kolvar, AppendsAfterCuttingAtCtrlZ) {
  TempDir dir;
  WriteFile("prglist.txt", std::string("old line\r\n\x1A\x1A junk", 17));
  WriteFile("A.BAS", "10 END\r\n");
  RunKolvarWith({"A.BAS"});
  EXPECT_EQ(ReadFile("prglist.txt"),
            "old line\r\nFile: A.BAS, start line: 10, end line: 10, size: 7\r\n");
}

TEST(Kolvar, EmptyFileShowsEmptyLineNumbers) {
  TempDir dir;
  WriteFile("EMPTY.BAS", "");
  testing::ToolRun run = RunKolvarWith({"EMPTY.BAS"});
  EXPECT_NE(run.screen.find("First line: \nLast line: \nScanning size... done: 0 bytes on "
                            "PC-1360; 0 commands were detected!\n"),
            std::string::npos);
  EXPECT_EQ(ReadFile("prglist.txt"), "File: EMPTY.BAS, start line: , end line: , size: 0\r\n");
}

TEST(Kolvar, TextRulesOfTheReader) {
  TempDir dir;
  // LF alone is content: one single line of which 255 characters count.
  std::string lf_only;
  for (int i = 0; i < 40; ++i) lf_only += std::to_string(10 * (i + 1)) + " PRINT A\n";
  WriteFile("LF.BAS", lf_only);
  // Ctrl-Z ends the file, and NUL bytes are ordinary characters.
  WriteFile("Z.BAS", std::string("10 A\0B\r\n20 END \r\n\x1A"
                                 "30 END \r\n",
                                 27));
  // More than 501 lines, with the last line's number shown.
  std::string many;
  for (int i = 1; i <= 700; ++i) many += std::to_string(i) + " PRINT A\r\n";
  WriteFile("MANY.BAS", many);
  testing::ToolRun run = RunKolvarWith({"LF.BAS", "Z.BAS", "MANY.BAS"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(ReadFile("prglist.txt"),
            "File: LF.BAS, start line: 10, end line: 10, size: 147\r\n"
            "File: Z.BAS, start line: 10, end line: 20, size: 13\r\n"
            "File: MANY.BAS, start line: 1, end line: 700, size: 4900\r\n");
}

}  // namespace
}  // namespace pc::kolvar
