// The checks before the cable: each note and where it is not given (a table of small files);
// the line length as the cable sends it; the order and the cap of the notes; and the same notes
// for every block size, number of threads and file after file.
#include "basic/checks.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "basic/models.hpp"
#include "basic/pc1350.hpp"
#include "basic/pc1360.hpp"
#include "common/text_file.hpp"
#include "tests/temp_dir.hpp"

namespace pc::basic {
namespace {

using testing::TempDir;
using testing::WriteFile;

// The notes on a program of these bytes, read in blocks of that size.
std::vector<std::string> NotesOf(const std::string& bytes,
                                 size_t block_size = TextReader::kBlockSize,
                                 Charset charset = Charset::kNone,
                                 const Machine& machine = Pc1360()) {
  // The name is relative and the same for every call, so each caller declares a TempDir first and
  // a later call in the same test replaces the file of the one before.
  WriteFile("P.BAS", bytes);
  TextReader reader(block_size);
  reader.Open("P.BAS");
  // A new object for each call, so no table or note can come over from an earlier program. Reuse
  // of one object has its own test, EachFileStartsAfresh.
  ProgramChecks checks(machine);
  checks.CheckFile(reader, charset);
  reader.Close();
  // The notes are taken after the reader is closed, so they must stand on what CheckFile kept and
  // not on the open file.
  return checks.Notes("P.BAS");
}

// Ends each note with a line end, also the last, and gives an empty string for no notes. One
// comparison then catches a missing note, an extra one and a wrong order, and prints the whole
// list when it fails.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Each note from a small file, and its absence where it does not belong. The notes stand by
// kind, the most serious first: a number again, out of order, out of range, a jump to a
// missing line, a line too long to store, a line without a number, then the rest.
TEST(ProgramChecks, EachNoteAndWhereItIsNotGiven) {
  TempDir dir;
  // "10 REM " is 7 characters, and 73 more make 80, the longest line that gets no note. The case
  // below adds one "y" to reach 81.
  const std::string line80 = "10 REM " + std::string(73, 'x');             // exactly 80 characters
  // 7 and 72 characters and one pi make 80 characters but 81 bytes. That no length note is
  // expected for it shows that a UTF-8 file is measured in characters; the case of 74 bytes \xB1
  // shows that in another file each byte counts as one.
  const std::string pi80 = "10 REM " + std::string(72, 'x') + "\xCF\x80";  // 80 characters
  struct Case {
    const char* what;
    std::string file;
    std::string notes;  // all of them, each ended by a line end
  } cases[] = {
      {"a clean program", "10 PRINT \"A\"\r\n20 GOTO 10\r\n", ""},
      {"a right-aligned listing", "   10 A=1\r   20 GOTO 10\r  100 END\r", ""},
      {"no line number", "10 A\rPRINT B\r\r  \r30 C\r",
       "P.BAS:2: no line number: the PC-1360 stores only numbered lines\n"},
      {"numbers out of range, and at the edge", "0 A\r65279 B\r65280 C\r",
       "P.BAS:1: line 0: the PC-1360 takes line numbers 1 to 65279\n"
       "P.BAS:3: line 65280: the PC-1360 takes line numbers 1 to 65279\n"},
      {"a number given again", "10 A\r20 B\r10 C\r",
       "P.BAS:3: line 10 again (first at 1): typed, the second replaces the first\n"},
      {"numbers out of order", "40 A\r30 B\r",
       "P.BAS:2: line 30 after line 40: the PC-1360 keeps lines in the order of their numbers\n"},
      {"leading digits are the number", "100PRINT A\r90 B\r",
       "P.BAS:2: line 90 after line 100: the PC-1360 keeps lines in the order of their "
       "numbers\n"},
      {"a line of 80 characters, and one of 81", line80 + "\r" + line80 + "y\r" + pi80 + "\r",
       "P.BAS:2: line 10 again (first at 1): typed, the second replaces the first\n"
       "P.BAS:3: line 10 again (first at 1): typed, the second replaces the first\n"
       "P.BAS:2: line 10: 81 characters: the PC-1360 cannot edit a line of more than 80\n"
       "P.BAS:3: line 10: \\xCF\\x80 is &FB on the PC-1360; charset=utf8 in varnel.ini sends it "
       "so\n"},
      {"81 bytes of a file that is not UTF-8", "10 REM " + std::string(74, '\xB1') + "\r",
       "P.BAS:1: line 10: 81 characters: the PC-1360 cannot edit a line of more than 80\n"},
      {"a line too long to store, and a long one that stores",
       "10 REM " + std::string(300, 'x') + "\r20 A=1" + std::string(294, ' ') + "\r",
       "P.BAS:1: line 10: 302 bytes: the PC-1360 cannot store more than 254 (kolvar counts "
       "the first 255)\n"
       "P.BAS:2: line 20: 300 characters: the PC-1360 cannot edit a line of more than 80\n"},
      {"a keyword in another case, once a line, and words that are none",
       "10 print A:print B\r20 PRINT printer\r30 A$=\"print \"\r40 PRINt B\r50 REM print this\r"
       "60 LEt A=1\r",
       "P.BAS:1: line 10: print: not counted as a keyword by the size rule; the PC-1360 is "
       "believed to take it as PRINT (not confirmed)\n"
       "P.BAS:2: line 20: print: not counted as a keyword by the size rule; the PC-1360 is "
       "believed to take it as PRINT (not confirmed)\n"
       "P.BAS:4: line 40: PRINt: not counted as a keyword by the size rule; the PC-1360 is "
       "believed to take it as PRINT (not confirmed)\n"
       "P.BAS:6: line 60: LEt: not counted as a keyword by the size rule; the PC-1360 is "
       "believed to take it as LET (not confirmed)\n"},
      {"an open quote", "10 PRINT \"A\r20 PRINT \"B\"\r30 REM \"\r",
       "P.BAS:1: line 10: a double quote is not closed\n"},
      {"a byte order mark",
       "\xEF\xBB\xBF"
       "10 A\r",
       "P.BAS:1: the file starts with a byte order mark (\\xEF\\xBB\\xBF)\n"},
      {"UTF-8 characters", "10 PRINT \"\xCF\x80\xE2\x82\xAC\"\r",
       "P.BAS:1: line 10: \\xCF\\x80 is &FB on the PC-1360; charset=utf8 in varnel.ini sends it "
       "so\n"
       "P.BAS:1: line 10: \\xE2\\x82\\xAC has no PC-1360 code\n"},
      {"PC-1360 codes: katakana have characters, 0x80 none",
       "10 PRINT \"\xB1\xB2\xB3\"\r20 PRINT \"\x80\x80\"\r",
       "P.BAS:2: line 20: byte \\x80 is a PC-1360 code without a character\n"},
      {"control bytes, once a line, but a final Ctrl-Z", "10 A\tB\tC\tD\r20 C\r\x1A",
       "P.BAS:1: line 10: control byte \\x09\n"},
      {"jumps to lines that are not there, and where they cannot be checked",
       "10 GOTO 500\r20 GOSUB30\r30 IF A THEN 600\r40 ON X GOTO 10,20,700:END\r"
       "50 REM GOTO 800\r60 PRINT \"GOTO 900\"\r70 GOTO A*10\r80 RUN 10\r90 RESTORE 950\r",
       "P.BAS:1: line 10: GOTO 500: there is no line 500\n"
       "P.BAS:3: line 30: THEN 600: there is no line 600\n"
       "P.BAS:4: line 40: GOTO 700: there is no line 700\n"
       "P.BAS:9: line 90: RESTORE 950: there is no line 950\n"},
      {"jumps wherever the machine finds them",
       "10 A=1:GOTO 100\r20 IF A=2THEN 200\r30 GOS. 300\r40 ON A GOSUB 10,400\r"
       "50 A=1:REM GOTO 500\r60 REMgoto 600\r70 LLIST 10,700\r",
       "P.BAS:1: line 10: GOTO 100: there is no line 100\n"
       "P.BAS:2: line 20: THEN 200: there is no line 200\n"
       "P.BAS:3: line 30: GOSUB 300: there is no line 300\n"
       "P.BAS:4: line 40: GOSUB 400: there is no line 400\n"},
      {"every line with a jump to a missing line, one note a line",
       "10 GOTO 99\r20 GOSUB 99\r30 RESTORE 99\r40 ON A GOTO 98,97\r",
       "P.BAS:1: line 10: GOTO 99: there is no line 99\n"
       "P.BAS:2: line 20: GOSUB 99: there is no line 99\n"
       "P.BAS:3: line 30: RESTORE 99: there is no line 99\n"
       "P.BAS:4: line 40: GOTO 98: there is no line 98\n"},
      {"a jump to a number no line can have",
       "10 GOTO 65280\r20 GOTO 7 0000:GOTO 5\r30 GOSUB 070000\r",
       "P.BAS:1: line 10: GOTO 65280: there can be no line 65280: the PC-1360 takes line "
       "numbers 1 to 65279\n"
       "P.BAS:2: line 20: GOTO 70000: there can be no line 70000: the PC-1360 takes line "
       "numbers 1 to 65279\n"
       "P.BAS:3: line 30: GOSUB 70000: there can be no line 70000: the PC-1360 takes line "
       "numbers 1 to 65279\n"},
      {"lone LLIST and DELETE numbers name a line; range bounds, RENUM and CHAIN do not",
       "10 LLIST 700\r20 DELETE 800:LLIST 10,700\r30 DELETE ,900\r40 LLIST 15,\r"
       "50 RENUM 100,10,10\r60 CHAIN \"NEXT\",300\r70 LLIST 10,70000\r80 DELETE 70000\r",
       "P.BAS:1: line 10: LLIST 700: there is no line 700\n"
       "P.BAS:2: line 20: DELETE 800: there is no line 800\n"
       "P.BAS:8: line 80: DELETE 70000: there can be no line 70000: the PC-1360 takes line "
       "numbers 1 to 65279\n"},
      {"the jumps of a line the machine will not hold, and a number too long to show",
       "70000 GOTO 5\r12345678901234 A\r10 GOTO 6\r10 END\r",
       "P.BAS:4: line 10 again (first at 3): typed, the second replaces the first\n"
       "P.BAS:1: line 70000: the PC-1360 takes line numbers 1 to 65279\n"
       "P.BAS:2: line 123456789012...: the PC-1360 takes line numbers 1 to 65279\n"},
      {"jumps forward, and those of held lines only, in file order",
       "10 GOTO 30\r30 GOTO 900\r20 GOTO 800\r30 GOTO 700\r40 GOTO 99\r50 GOTO 99\r40 END\r",
       "P.BAS:4: line 30 again (first at 2): typed, the second replaces the first\n"
       "P.BAS:7: line 40 again (first at 5): typed, the second replaces the first\n"
       "P.BAS:3: line 20 after line 30: the PC-1360 keeps lines in the order of their numbers\n"
       "P.BAS:3: line 20: GOTO 800: there is no line 800\n"
       "P.BAS:4: line 30: GOTO 700: there is no line 700\n"
       "P.BAS:6: line 50: GOTO 99: there is no line 99\n"},
      {"a line too long to store leaves the jumps of the one before",
       "10 GOTO 500\r10 GOTO 600:REM " + std::string(300, 'x') + "\r",
       "P.BAS:2: line 10 again (first at 1): typed, the second replaces the first\n"
       "P.BAS:1: line 10: GOTO 500: there is no line 500\n"
       "P.BAS:2: line 10: 308 bytes: the PC-1360 cannot store more than 254 (kolvar counts the "
       "first 255)\n"},
      {"a jump to a line that a number alone deletes", "10 GOTO 20\r20 A\r20\r",
       "P.BAS:3: line 20 again (first at 2): typed, the second replaces the first\n"
       "P.BAS:1: line 10: GOTO 20: there is no line 20\n"},
      {"lines that end in LF alone, once, each checked as a line",
       "10 GOTO 30\n20 PRINT \"A\n" + std::string(300, 'x') + "\n",
       "P.BAS:1: line 10: GOTO 30: there is no line 30\n"
       "P.BAS:3: no line number: the PC-1360 stores only numbered lines\n"
       "P.BAS:1: lines end in LF alone: the size rule (done:, the log) reads them as one line; "
       "the stored size reads each, as the community tokenizer does (the PC-1360 itself: not "
       "confirmed); brisko makes a CR LF copy\n"
       "P.BAS:2: line 20: a double quote is not closed\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Joined(NotesOf(c.file)), c.notes) << c.what;
}

// With a charset, a character of the table or a placeholder is one character as typed.
TEST(ProgramChecks, TheLineLengthCountsWhatTheCableSends) {
  TempDir dir;
  // As plain text this is 10 characters, then 35 times the 4 of "[PI]", then the closing quote: 10
  // + 140 + 1 = 151. The line end is not counted.
  std::string line = "10 PRINT \"";
  for (int i = 0; i < 35; ++i) line += "[PI]";
  line += "\"\r";
  EXPECT_EQ(Joined(NotesOf(line)),
            "P.BAS:1: line 10: 151 characters: the PC-1360 cannot edit a line of more than 80\n");
  // With a charset each "[PI]" goes out as one character, so the same line is 10 + 35 + 1 = 46
  // long and well inside the 80.
  EXPECT_EQ(Joined(NotesOf(line, TextReader::kBlockSize, Charset::kAscii)), "");
}

// The most serious notes are never hidden behind many small ones: a line number given again
// stands first, then the rest in file order, then how many more.
TEST(ProgramChecks, AtMostTwentyNotesTheMostSeriousFirst) {
  TempDir dir;
  std::string program;
  // 25 lines with a keyword in small letters give one note each, 5 more than are shown even before
  // the repeated number is added.
  for (int line = 1; line <= 25; ++line) program += std::to_string(10 * line) + " print A\r";
  program += "10 END\r";
  std::vector<std::string> notes = NotesOf(program);
  // An ASSERT, as the lines below index the vector up to 20 and would read past its end if it were
  // shorter.
  ASSERT_EQ(notes.size(), kNotesShown + 1);
  EXPECT_EQ(notes[0], "P.BAS:26: line 10 again (first at 1): typed, the second replaces the first");
  // Only the start is compared, enough to fix the file line, the line number and the kind of note
  // without its full wording, which the table above already checks. 24 and 26 are the lengths of
  // the two expected strings and must change with them.
  EXPECT_EQ(notes[1].substr(0, 24), "P.BAS:1: line 10: print:");
  EXPECT_EQ(notes[19].substr(0, 26), "P.BAS:19: line 190: print:");
  // 25 keyword notes and 1 repeated number make 26; 20 are shown, so 6 remain.
  EXPECT_EQ(notes[20], "P.BAS: 6 more notes");
  // One more is one more note.
  std::string twenty_one;
  for (int line = 1; line <= 21; ++line)
    twenty_one += std::to_string(line) + " GOTO " + std::to_string(900 + line) + "\r";
  EXPECT_EQ(NotesOf(twenty_one).back(), "P.BAS: 1 more note");
}

// The notes are the same however the file's bytes fall into the reader's blocks.
TEST(ProgramChecks, TheSameNotesForEveryBlockSize) {
  TempDir dir;
  std::string program =
      "\xEF\xBB\xBF"
      "10 print \"\xCF\x80\r\n20 GOTO 30\n" +
      std::string(300, 'x') + "\r25 A\tB\r\n20 GOSUB 77\r";
  std::vector<std::string> whole = NotesOf(program);
  // Guards the comparison below: if the program gave few notes or none, equal lists would prove
  // little.
  EXPECT_GE(whole.size(), 6u);
  // Blocks of one byte part every CR from its LF and cut the byte order mark and the two bytes of
  // pi; 2, 3 and 7 cut at other places. The larger sizes make the line of 300 characters run over
  // a block's end.
  for (size_t block : {1, 2, 3, 7, 64, 255, 256})
    EXPECT_EQ(NotesOf(program, block), whole) << block;
}

// A program of many batches, read on one, two and three threads, from a file and from its
// bytes, with and without a charset: the same notes and the same stored size.
TEST(ProgramChecks, TheSameNotesOnEveryNumberOfThreads) {
  TempDir dir;
  // The mix aims at state that must be carried rightly through a line: a quote left open, after
  // which a colon and the next statement belong to the string, a remark that hides a GOTO, jumps
  // with lists, abbreviations and control bytes. Only the entry with \xB1 is not valid UTF-8.
  const std::string statements[] = {
      "PRINT \"A B\";X",  "GOTO 100",     "IF A THEN 7", "REM GOTO 5",
      "print X",          "FOR I=1 TO 9", "NEXT I",      "A$=\"OPEN",
      "ON A GOSUB 20,30", "GOS. 44",      "X=1:Y=2",     "\xCF\x80 PI",
      "DATA 1,2,3",       "CLS\tEND",     "LLIST 10,99", "[PI]",
      "PRINt \"\xB1\"",   "RUN 10",       "READ A",      "LEt B=2"};
  // A program of about that many bytes; with utf8, without the byte that is no UTF-8 (then its
  // characters read as UTF-8).
  auto program_of = [&](size_t bytes, bool utf8) {
    // The seed is fixed and set anew on each call, so every run checks the same programs and a
    // failure can be repeated. The numbers are taken with % and not through a standard
    // distribution, whose results may differ between libraries.
    std::mt19937 random(1360);
    std::string program = "\xEF\xBB\xBF";
    // The size is tested only before a line is added, so the program ends with a whole line and
    // may be somewhat longer than asked.
    for (int line = 0; program.size() < bytes; ++line) {
      // About one line in eight gets a number from 0 to 69999, which brings in repeats, wrong
      // order and numbers outside 1 to 65279. The others run 10, 20 and so on to 60000, and the
      // 6001st line starts again at 10, so a long program replaces many of its own lines.
      int number = random() % 8 == 0 ? static_cast<int>(random() % 70000) : 10 * (line % 6000 + 1);
      program += (random() % 20 == 0 ? "  " : "") + std::to_string(number) + " ";
      // Counts down from 0 to 3, which gives one to four statements. The part numbered 0 is the
      // last and gets no colon after it.
      for (int part = random() % 4; part >= 0; --part) {
        const std::string& statement = statements[random() % std::size(statements)];
        program += (utf8 && statement.find('\xB1') != std::string::npos ? "PRINt B" : statement) +
                   (part > 0 ? ":" : "");
      }
      // 300 more characters put the line over the 254 bytes that can be stored, so now and then a
      // line is refused in the middle of the program, and its jumps and size must not count on any
      // number of threads.
      if (random() % 500 == 0) program += std::string(300, 'Z');
      // All three line ends occur in one program: CR alone in about one line of 30, LF alone in
      // about one of 40 of the rest, CR LF otherwise. Whoever divides the text must find the same
      // lines, and the same line count, at each of them.
      program += random() % 30 == 0 ? "\r" : random() % 40 == 0 ? "\n" : "\r\n";
    }
    return program;
  };
  // Long ones read twice over the bytes; short ones (on one thread) held and read once.
  for (const std::string& program :
       {program_of(3 << 20, false), program_of(150000, false), program_of(150000, true)}) {
    WriteFile("P.BAS", program);
    for (Charset charset : {Charset::kNone, Charset::kUtf8}) {
      // The reference: one thread, from the bytes in memory. Every other way of reading the
      // program is compared with it.
      ProgramChecks one(Pc1360());
      one.SetThreads(1);
      one.CheckText(program, charset);
      const std::vector<std::string> notes = one.Notes("P.BAS");
      // The program must have more notes than are shown. The last entry then holds the number of
      // the hidden ones, so a note lost or doubled beyond the first 20 still makes the lists
      // differ.
      EXPECT_EQ(notes.size(), kNotesShown + 1);
      // One thread is run again as well: it compares a second object, and then the reading from
      // the file, with the reference.
      for (int threads = 1; threads <= 3; ++threads) {
        const std::string what =
            std::to_string(program.size()) + " bytes, " + std::to_string(threads) + " threads";
        ProgramChecks checks(Pc1360());
        checks.SetThreads(threads);
        checks.CheckText(program, charset);
        EXPECT_EQ(checks.Notes("P.BAS"), notes) << what;
        // The size covers what the notes may not show, such as a line held on one path and dropped
        // on another.
        EXPECT_EQ(checks.StoredBytes(), one.StoredBytes()) << what;
        // Small blocks, so that the 3 MiB program comes in 768 of them or more and many lines lie
        // across two.
        TextReader reader(4096);
        reader.Open("P.BAS");
        // The same object has just checked the bytes, so this run also fails if anything of that
        // check is left in its tables.
        checks.CheckFile(reader, charset);
        reader.Close();
        EXPECT_EQ(checks.Notes("P.BAS"), notes) << what << ", from the file";
        EXPECT_EQ(checks.StoredBytes(), one.StoredBytes()) << what << ", from the file";
      }
    }
  }
}

// One set of checks for many files (as kolvar keeps it): each file starts from nothing.
TEST(ProgramChecks, EachFileStartsAfresh) {
  TempDir dir;
  ProgramChecks checks(Pc1360());
  // Captures checks by reference, so the three programs go through one object. CheckText opens no
  // file; "P.BAS" is only the name put before the notes.
  auto notes_of = [&](const std::string& bytes) {
    checks.CheckText(bytes, Charset::kNone);
    return Joined(checks.Notes("P.BAS"));
  };
  EXPECT_EQ(notes_of("10 GOTO 20\r20 GOTO 99\r20 A\r"),
            "P.BAS:3: line 20 again (first at 2): typed, the second replaces the first\n");
  // Only the lines held are counted. "20 A" takes 5 bytes, 4 beside its one character; "10 GOTO
  // 20" takes 9, those 4 with two for the keyword and three for the compiled target. The replaced
  // "20 GOTO 99" would have added another 9.
  EXPECT_EQ(checks.StoredBytes(), 9 + 5);
  EXPECT_EQ(notes_of("30 GOTO 20\r20 A\r"),
            "P.BAS:2: line 20 after line 30: the PC-1360 keeps lines in the order of their "
            "numbers\n");
  EXPECT_EQ(notes_of("40 GOTO 20\r"), "P.BAS:1: line 40: GOTO 20: there is no line 20\n");
  EXPECT_EQ(checks.StoredBytes(), 9);
}

// A program that fills a card exactly still fits, with 0 bytes left, and one byte more moves it to
// the next size. The size and the bytes left always add up to what the card holds: 269 + 145 = 414
// for 2 KB.
TEST(MemoryFit, TheSmallestCardAtItsBoundaries) {
  EXPECT_EQ(MemoryFit(Pc1360(), 269), "fits every card (2 KB card: 145 bytes left)");
  EXPECT_EQ(MemoryFit(Pc1360(), 413), "fits every card (2 KB card: 1 byte left)");
  EXPECT_EQ(MemoryFit(Pc1360(), 414), "fits every card (2 KB card: 0 bytes left)");
  // One byte over the 414 of the smallest card. 415 + 2047 = 2462 is what the 4 KB card holds, so
  // 2463 in the next line is the first size that needs 8 KB.
  EXPECT_EQ(MemoryFit(Pc1360(), 415), "needs a 4 KB card (2047 bytes left for variables)");
  EXPECT_EQ(MemoryFit(Pc1360(), 2463), "needs an 8 KB card (4095 bytes left for variables)");
  // 6557 + 1 = 6558, the same total as 2463 + 4095 above. It also fixes the singular "1 byte".
  EXPECT_EQ(MemoryFit(Pc1360(), 6557), "needs an 8 KB card (1 byte left for variables)");
  EXPECT_EQ(MemoryFit(Pc1360(), 7000), "needs a 16 KB card (7750 bytes left for variables)");
  EXPECT_EQ(MemoryFit(Pc1360(), 31134), "needs a 32 KB card (0 bytes left for variables)");
  EXPECT_EQ(MemoryFit(Pc1360(), 31135), "more than a 32 KB card holds (31134 bytes)");
  // Must turn at the same byte as the text of MemoryFit: 31134 still fits the largest card, 31135
  // does not.
  EXPECT_FALSE(LargerThanEveryCard(Pc1360(), 31134));
  EXPECT_TRUE(LargerThanEveryCard(Pc1360(), 31135));
  // A model with memory built in, whose cards' figures are not known.
  EXPECT_EQ(MemoryFit(Pc1350(), 3070),
            "fits the PC-1350 without a card (0 bytes left for variables)");
  EXPECT_EQ(MemoryFit(Pc1350(), 3071),
            "more than the PC-1350 holds without a card (3070 bytes); what a CE-201M or CE-202M "
            "card leaves is not known");
  EXPECT_FALSE(LargerThanEveryCard(Pc1350(), 100000));  // a card may hold it
  // Another model's figures, not confirmed for this one.
  EXPECT_EQ(MemoryFit(Pc1475(), 7000),
            "needs a 16 KB card in the PC-1475 (7750 bytes left for variables; not confirmed)");
  // The limit is the one of the PC-1360, 31134 bytes, and the sentence must say that it is not
  // confirmed for this model.
  EXPECT_EQ(MemoryFit(Pc1475(), 31135),
            "more than a 32 KB card of the PC-1475 holds (31134 bytes; not confirmed)");
  // Nothing known: nothing said beside the size.
  EXPECT_EQ(MemoryFit(Pc2500(), 10), "");
  // With nothing to say about a card the line ends after the size, without a colon that leads
  // nowhere.
  EXPECT_EQ(MemoryFitLine(Pc1365K(), "P.BAS", 10), "P.BAS: stored in 10 bytes");
}

TEST(CharacterTable, BothWays) {
  const CharacterTable& table = Pc1360().Characters();
  EXPECT_EQ(table.CharacterOfCode(0xFB), std::optional<std::string_view>("\xCF\x80"));
  // Code 0x5C is the yen sign here, where ASCII has the backslash. That is why the backslash has
  // no code below, though it is an ASCII character.
  EXPECT_EQ(table.CharacterOfCode(0x5C), std::optional<std::string_view>("\xC2\xA5"));
  EXPECT_EQ(table.CharacterOfCode(0xB1), std::optional<std::string_view>("\xEF\xBD\xB1"));
  EXPECT_EQ(table.CharacterOfCode(0x41), std::optional<std::string_view>("A"));
  for (int code : {0x00, 0x1F, 0x7F, 0x80, 0xA0, 0xE0, 0xF0, 0xFD, 0xFF})
    EXPECT_EQ(table.CharacterOfCode(static_cast<uint8_t>(code)), std::nullopt) << code;
  // Two characters share the code 0xFB, but the code gives back only the small pi. A capital pi
  // therefore does not survive the way there and back, and the loop below starts from the codes
  // and not from the characters.
  EXPECT_EQ(table.CodeOfCharacter(U'\u03C0'), 0xFB);
  EXPECT_EQ(table.CodeOfCharacter(U'\u03A0'), 0xFB);  // the font draws a capital pi
  EXPECT_EQ(table.CodeOfCharacter(U'\u00A5'), 0x5C);
  EXPECT_EQ(table.CodeOfCharacter(U'\\'), std::nullopt);
  EXPECT_EQ(table.CodeOfCharacter(U'\u20AC'), std::nullopt);
  EXPECT_EQ(table.PlaceholderOfCode(0xFB), "[PI]");
  EXPECT_EQ(table.PlaceholderOfCode(0x5C), "[Y]");
  EXPECT_EQ(table.PlaceholderOfCode(0xF5), "[SPADE]");
  // A code without a name of its own is written as two hexadecimal digits. That holds for 0x00,
  // which has no character, and for 0xB1, which has one.
  EXPECT_EQ(table.PlaceholderOfCode(0x00), "[00]");
  EXPECT_EQ(table.PlaceholderOfCode(0xB1), "[B1]");
  // Every code with a character goes back to itself.
  for (int code = 0; code < 256; ++code) {
    std::optional<std::string_view> character = table.CharacterOfCode(static_cast<uint8_t>(code));
    if (!character) continue;
    char32_t value = 0;
    // Plain char may be signed; read as unsigned, a byte of 0x80 or more cannot become a negative
    // number and then a huge char32_t.
    const auto* bytes = reinterpret_cast<const unsigned char*>(character->data());
    if (character->size() == 1) value = bytes[0];
    // Puts the UTF-8 bytes together by hand. For pi, CF 80: 0x0F shifted left by 6 is 0x3C0, and
    // the second byte adds 0. For the three bytes EF BD B1 the next case gives 0xF000 + 0xF40 +
    // 0x31 = 0xFF71. A longer sequence would leave value at 0.
    if (character->size() == 2) value = ((bytes[0] & 0x1F) << 6) | (bytes[1] & 0x3F);
    if (character->size() == 3)
      value = ((bytes[0] & 0x0F) << 12) | ((bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F);
    EXPECT_EQ(table.CodeOfCharacter(value), code) << code;
  }
}

// One small program on each model: its stored size (keywords of one byte or two, targets as
// digits or compiled), its notes (a PC-1360 keyword the model lacks; characters only where the
// model's codes are known; the width only where it is known) and its card line.
TEST(ProgramChecks, EachModelItsSizeNotesAndCard) {
  TempDir dir;
  WriteFile("P.BAS", "10 ARUN:PRINT \"\xCF\x80\"\r20 GOTO 1000\r30 DELETE 10\r40 REM " +
                         std::string(74, 'x') + "\r1000 P. INKEY$\r");
  auto notes_on = [](std::string_view model, bool characters, bool width, bool foreign) {
    std::string notes;
    const std::string the = "the PC-" + std::string(model);
    if (foreign)
      notes += "P.BAS:1: line 10: ARUN: no keyword of " + the +
               ", which is believed to read A RUN (not confirmed)\n"
               "P.BAS:3: line 30: DELETE: no keyword of " +
               the + ", which is believed to read DE LET E (not confirmed)\n";
    if (characters)
      notes += "P.BAS:1: line 10: \\xCF\\x80 is &FB on " + the +
               "; charset=utf8 in varnel.ini sends it so\n";
    if (width)
      notes += "P.BAS:4: line 40: 81 characters: " + the + " cannot edit a line of more than 80\n";
    return notes;
  };
  // The rows keep addresses of what the model functions return, so these must return references to
  // objects that outlive the table.
  struct Case {
    const Machine* model;
    int64_t stored;
    std::string notes, card;
  } cases[] = {
      {&Pc1360(), 119, notes_on("1360", true, true, false),
       "P.BAS: stored in 119 bytes: fits every card (2 KB card: 295 bytes left)"},
      {&Pc1350(), 116, notes_on("1350", false, true, true),
       "P.BAS: stored in 116 bytes: fits the PC-1350 without a card (2954 bytes left for "
       "variables)"},
      {&Pc2500(), 116, notes_on("2500", false, true, true), "P.BAS: stored in 116 bytes"},
      {&Pc1450(), 116, notes_on("1450", false, false, true),
       "P.BAS: stored in 116 bytes: what a CE-211M card leaves is not known"},
      {&Pc1475(), 119, notes_on("1475", true, true, false),
       "P.BAS: stored in 119 bytes: fits every card of the PC-1475 (2 KB card: 295 bytes left; "
       "not confirmed)"},
      {&Pc1470U(), 119, notes_on("1470U", true, true, false), "P.BAS: stored in 119 bytes"},
      {&Pc1360K(), 119, notes_on("1360K", true, true, false), "P.BAS: stored in 119 bytes"},
      {&Pc1365(), 119, notes_on("1365", true, true, false), "P.BAS: stored in 119 bytes"},
      {&Pc1365K(), 119, notes_on("1365K", true, true, false), "P.BAS: stored in 119 bytes"},
  };
  // A model added to Models() without a row here stops the test, so none goes unchecked.
  ASSERT_EQ(std::size(cases), Models().size());
  for (const Case& c : cases) {
    TextReader reader;
    reader.Open("P.BAS");
    ProgramChecks checks(*c.model);
    checks.CheckFile(reader, Charset::kNone);
    reader.Close();
    // Where keywords take one byte the sum is 12 + 9 + 10 + 79 + 6 = 116. GOTO 1000 is as long as
    // on the PC-1360, since one byte and four digits equal two and a compiled target; DELETE 10
    // grows to 6 bytes, being read as D, E, LET, E and two digits.
    EXPECT_EQ(checks.StoredBytes(), c.stored) << c.model->Name();
    EXPECT_EQ(Joined(checks.Notes("P.BAS")), c.notes) << c.model->Name();
    // Uses the size just computed and so joins both halves. The limits are those of the MemoryFit
    // test: 119 + 295 = 414 and 116 + 2954 = 3070.
    EXPECT_EQ(MemoryFitLine(*c.model, "P.BAS", checks.StoredBytes()), c.card) << c.model->Name();
  }
}

// A word of the PC-1360 that the model lacks, read as the model reads it: one note a line, the
// first such word; none in a string or a remark, none for the model's own keywords.
TEST(ProgramChecks, APc1360KeywordTheModelLacks) {
  TempDir dir;
  EXPECT_EQ(Joined(NotesOf("10 A$=\"ARUN\":REM DELETE\r20 X=A XOR B:GLCURSOR (1,2)\r"
                           "30 RENUM\r40 AU. 10\r50 B=HEX$ 1\r60 PRINT MEM#\r",
                           TextReader::kBlockSize, Charset::kNone, Pc1350())),
            "P.BAS:2: line 20: XOR: no keyword of the PC-1350, which is believed to read X OR (not "
            "confirmed)\n"
            "P.BAS:3: line 30: RENUM: no keyword of the PC-1350, which is believed to read it as "
            "letters (not confirmed)\n"
            "P.BAS:4: line 40: AU.: no keyword of the PC-1350, which is believed to read A USING "
            "(not confirmed)\n"
            "P.BAS:5: line 50: HEX$: no keyword of the PC-1350, which is believed to read HEX $ "
            "(not confirmed)\n");
  // The same kind of word on a model that has it as a keyword, so the note depends on the machine
  // passed in and not on a fixed list of words.
  EXPECT_EQ(Joined(NotesOf("10 ARUN\r", TextReader::kBlockSize, Charset::kNone, Pc1475())), "");
}

}  // namespace
}  // namespace pc::basic
