/*
 * Feeds small program texts to Renumber and compares the bytes, refusals, notes and counts it
 * gives back with expected values. Two tests walk tables of cases, one for targets and file
 * shapes, one for the bounds of ranges; two others change the machine, to show that keywords and
 * the stored form of a target decide the outcome. The last test makes random programs and checks
 * them by properties instead of written results, reading both texts back with
 * basic::ReadStoredLine. The tests share no changing state, so they may run in any order.
 */
#include "renum/renumber.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "basic/pc1350.hpp"
#include "basic/pc1360.hpp"
#include "basic/stored_line.hpp"

namespace pc::renum {
namespace {

// Flattens the kept messages into one string, a line for each, so that a whole list is compared
// with a single literal, wording and order included. An empty list gives an empty string, which is
// what a case that leaves out its refusals or notes expects. Messages the list counted but did not
// keep do not appear.
std::string Joined(const CappedList<LineMessage>& messages) {
  std::string text;
  for (const LineMessage& message : messages.Kept())
    text += std::to_string(message.file_line) + ": " + message.text + "\n";
  return text;
}

// Fixes the machine to the PC-1360, so the expected numbers and wording of its callers hold for
// that model; tests about other machines call Renumber directly.
Renumbered RenumberOn1360(std::string_view program, const RenumberOptions& options) {
  return Renumber(program, options, basic::Pc1360());
}

// Each case: a program (lines ended by CR unless the case says otherwise) and what it becomes,
// or the refusals; the notes either way.
TEST(Renumber, EachTargetTheMachineFindsAndNothingElse) {
  // The fields after result have default values, so a row may stop early: it then expects no
  // refusals and no notes, under the default options.
  struct Case {
    const char* what;
    std::string program;
    // An empty string is the mark for refusal, so a case cannot expect an empty file as its
    // result.
    std::string result;  // empty: refused
    std::string refusals = {};
    std::string notes = {};
    RenumberOptions options = {};
  };
  RenumberOptions by_five;
  by_five.start = 100;
  by_five.step = 5;
  RenumberOptions middle;  // lines 20-30 only, from 21 by 1
  middle.first = 20;
  middle.last = 30;
  middle.start = 21;
  middle.step = 1;
  // With force a computed target gives a note instead of a refusal, and the plain targets around
  // it are still rewritten.
  RenumberOptions forced;
  forced.force = true;
  // Some literals are cut in two right after a hex escape, as in "\x1A" followed by "4 GOTO 1\r".
  // The cut must stay: a hex escape takes in every hex digit that follows it, so a joined literal
  // would swallow the 4 and no longer hold a lone Ctrl-Z.
  const Case cases[] = {
      {"every target keyword",
       "1 GOTO 2\r2 GOSUB 3\r3 IF A THEN 4\r4 RESTORE 5\r5 RUN 6\r"
       "6 ARUN 7\r7 AUTOGOTO 8\r8 LIST 9\r9 END\r",
       "10 GOTO 20\r20 GOSUB 30\r30 IF A THEN 40\r40 RESTORE 50\r50 RUN 60\r60 ARUN 70\r"
       "70 AUTOGOTO 80\r80 LIST 90\r90 END\r"},
      {"no blanks, abbreviations, lower case", "1 A=1:GOTO2\r2 IF A=2THEN3\r3 GOS. 1\r4 goto 1\r",
       "10 A=1:GOTO20\r20 IF A=2THEN30\r30 GOS. 10\r40 goto 10\r"},
      {"THEN before a statement, and a number that is no target",
       "1 IF A THEN PRINT 5\r2 PRINT 1:A=2\r", "10 IF A THEN PRINT 5\r20 PRINT 1:A=2\r"},
      {"ON lists", "1 ON A GOSUB 1,2,3\r2 ON B GOTO 3 ,1\r3 END\r",
       "10 ON A GOSUB 10,20,30\r20 ON B GOTO 30 ,10\r30 END\r"},
      {"a range keeps its lines", "10 A\r20 B\r30 C\r40 LLIST 15,35:DELETE 20,30\r",
       "100 A\r105 B\r110 C\r115 LLIST 105,110:DELETE 105,110\r", "", "", by_five},
      {"strings, REM and labels stay",
       "1 PRINT \"GOTO 1\":GOTO \"S\"\r2 REM GOTO 1\r3 A=1:REMGOTO 2\r",
       "10 PRINT \"GOTO 1\":GOTO \"S\"\r20 REM GOTO 1\r30 A=1:REMGOTO 2\r"},
      {"CHAIN and RENUM keep their numbers", "1 CHAIN 100\r2 RENUM 5,1\r",
       "10 CHAIN 100\r20 RENUM 5,1\r"},
      {"leading zeros and blanks inside a target, lines without a number",
       "  1 GOTO 02\r' a comment\r002 GOTO 1 0\r10 END\r",
       "  10 GOTO 20\r' a comment\r20 GOTO 30\r30 END\r"},
      {"a target to no line stays, with a note", "1 GOTO 500\r2 END\r", "10 GOTO 500\r20 END\r", "",
       "1: line 1: GOTO 500: there is no line 500; kept as it is\n"},
      {"a target to no line that renumbering would make real", "1 GOTO 20\r2 END\r", "",
       "1: line 1: GOTO 20: there is no line 20, and after renumbering there would be one: fix "
       "the target first\n"},
      {"a computed target", "1 GOTO A*10\r2 GOSUB 100+K\r3 ON A GOTO 1,B\r", "",
       "1: line 1: GOTO A*10: a computed target: the program counts on its numbers (--force "
       "renumbers it anyway)\n"
       "2: line 2: GOSUB 100+K: a computed target: the program counts on its numbers (--force "
       "renumbers it anyway)\n"
       "3: line 3: GOTO 1,B: a computed target: the program counts on its numbers (--force "
       "renumbers it anyway)\n"},
      {"a computed target with --force", "1 GOTO A*10\r2 GOTO 1\r", "10 GOTO A*10\r20 GOTO 10\r",
       "", "1: line 1: GOTO A*10: a computed target, left as it is (--force)\n", forced},
      {"ELSE where a target would stand", "1 IF A THEN 2 ELSE 1\r2 END\r", "",
       "1: line 1: THEN 2 ELSE 1: ELSE stands where a target would; the PC-1360 has no ELSE "
       "and reads this as one word\n"},
      {"a number given again, and one out of order", "10 A\r20 B\r10 C\r5 D\r", "",
       "3: line 10 again (first at 1): renum needs each number once, in rising order\n"
       "4: line 5 after line 10: renum needs the numbers in rising order, as the PC-1360 keeps "
       "them\n"},
      {"past the highest number", "1 A\r2 B\r", "",
       "2: lines 1-2 would become 65275-65285, past 65279, the highest number the PC-1360 "
       "takes\n",
       "",
       [] {
         RenumberOptions o;
         o.start = 65275;
         return o;
       }()},
      {"a range that would pass a line after it", "10 A\r20 B\r30 C\r40 D\r", "",
       "3: lines 20-30 would become 21-40, which does not stay before line 40\n", "",
       [] {
         RenumberOptions o;
         o.first = 20;
         o.last = 30;
         o.start = 21;
         o.step = 19;
         return o;
       }()},
      {"a range in the middle", "10 A\r20 B\r30 GOTO 20\r40 GOTO 30\r",
       "10 A\r21 B\r22 GOTO 21\r40 GOTO 22\r", "", "", middle},
      {"CR LF, CR and LF line ends, and a final Ctrl-Z with bytes after it",
       "1 GOTO 2\r\n2 GOTO 3\n3 GOTO 1\r\x1A"
       "4 GOTO 1\r",
       "10 GOTO 20\r\n20 GOTO 30\n30 GOTO 10\r\x1A"
       "4 GOTO 1\r"},
      {"a line judged by its stored body, not its text (body 251, text 256 after)",
       "1 REM " + std::string(249, 'x') + "\r", "10 REM " + std::string(249, 'x') + "\r"},
      {"a long text that stores in few bytes",
       [] {
         // The text is 2 + 32 * 8 + 6 = 264 characters, past 255, but each keyword is stored as a
         // short code, so the body stays far below the limit. No note is expected either, because
         // the line was wider than 80 characters before renumbering too.
         std::string line = "1 ";
         for (int i = 0; i < 32; ++i) line += "PRINT A:";
         return line + "GOTO 1\r";
       }(),
       [] {
         // The line number and the target each gain a digit, so the text grows from 264 to 266
         // characters.
         std::string line = "10 ";
         for (int i = 0; i < 32; ++i) line += "PRINT A:";
         return line + "GOTO 10\r";
       }()},
      {"a width counted as the checks count it: the bytes of a file that is not UTF-8",
       "9 REM " + std::string(74, '\xB1') + "\r", "10 REM " + std::string(74, '\xB1') + "\r", "",
       "1: line 10: 81 characters after renumbering: the PC-1360 cannot edit a line of more "
       "than 80\n"},
      {"a width counted as the checks count it: the characters of a UTF-8 file",
       "9 REM " +
           [] {
             // Each of the 74 characters takes two bytes in UTF-8. Counted as characters the line
             // goes from 6 + 74 = 80 to 81 and earns the note; counted as bytes it would be 154
             // before renumbering and already too wide.
             std::string pis;
             for (int i = 0; i < 74; ++i) pis += "\xCF\x80";
             return pis;
           }() +
           "\r",
       "10 REM " +
           [] {
             std::string pis;
             for (int i = 0; i < 74; ++i) pis += "\xCF\x80";
             return pis;
           }() +
           "\r",
       "",
       "1: line 10: 81 characters after renumbering: the PC-1360 cannot edit a line of more "
       "than 80\n"},
      {"a number no line can have stays, with a note", "1 GOTO 70000\r2 END\r",
       "10 GOTO 70000\r20 END\r", "",
       "1: line 1: GOTO 70000: there can be no line 70000; kept as it is\n"},
      {"a line over 255 bytes that does not change stays",
       "1 GOTO 1\r' " + std::string(300, 'x') + "\r",
       "10 GOTO 10\r' " + std::string(300, 'x') + "\r"},
      {"a line the new digits push past 80 characters", "1 REM " + std::string(74, 'x') + "\r",
       "10 REM " + std::string(74, 'x') + "\r", "",
       "1: line 10: 81 characters after renumbering: the PC-1360 cannot edit a line of more "
       "than 80\n"},
      {"a byte order mark",
       "\xEF\xBB\xBF"
       "1 GOTO 1\r",
       "\xEF\xBB\xBF"
       "10 GOTO 10\r"},
  };
  // Each row runs twice, once making the bytes and once as a dry run, so the two ways cannot drift
  // apart in what they report.
  for (const Case& c : cases) {
    Renumbered done = RenumberOn1360(c.program, c.options);
    EXPECT_EQ(Joined(done.refusals), c.refusals) << c.what;
    EXPECT_EQ(Joined(done.notes), c.notes) << c.what;
    // The exact refusal text was compared above; this also catches a row with an empty result
    // whose refusals were left out by mistake.
    if (c.result.empty()) {
      EXPECT_FALSE(done.refusals.Empty()) << c.what;
    } else {
      EXPECT_EQ(done.bytes, c.result) << c.what;
      // The changed flag must agree with a comparison of the bytes themselves, so a rewrite that
      // puts the same digits back does not count as a change.
      EXPECT_EQ(done.changed, c.result != c.program) << c.what;
    }
    // A dry run makes no bytes and tells the same.
    RenumberOptions dry = c.options;
    // Everything but the bytes must come out the same, the count of rewritten targets too, so the
    // counting may not depend on the output being built.
    dry.make_bytes = false;
    Renumbered told = RenumberOn1360(c.program, dry);
    EXPECT_EQ(Joined(told.refusals), c.refusals) << c.what;
    EXPECT_EQ(Joined(told.notes), c.notes) << c.what;
    EXPECT_EQ(told.changed, done.changed) << c.what;
    EXPECT_EQ(told.targets_rewritten, done.targets_rewritten) << c.what;
    EXPECT_TRUE(told.bytes.empty()) << c.what;
  }
}

// A range keeps covering the same lines: a start names the first line at or after it, an end
// the last at or before it, each as written while that line keeps its number (and the range
// its lines), else as its new number; a lone number of LLIST or DELETE names exactly that
// line, as a target does. A bound beyond every line stays only where the range still covers
// nothing after renumbering.
TEST(Renumber, ARangeKeepsCoveringTheSameLines) {
  RenumberOptions identity, from_100, from_1, middle;
  from_100.start = 100;
  from_1.start = 1;
  from_1.step = 1;
  middle.first = 10;  // 10 and 20 become 11 and 12; 30 keeps its number
  middle.last = 20;
  middle.start = 11;
  middle.step = 1;
  const std::string lines = "10 A\r20 B\r30 C\r";
  struct Case {
    const char* what;
    std::string statement;  // line 40, after lines 10, 20, 30 (100 to 130 with from_100)
    RenumberOptions options;
    std::string becomes;    // line 40's statement after; empty: refused
    // Each bound counts by itself: LLIST 15,25:DELETE 10,30 under from_100 counts 4, though both
    // bounds of the LLIST end up as 110.
    int64_t rewritten = 0;  // jump targets rewritten, the line numbers aside
  } cases[] = {
      {"an end between lines, unchanged", "LLIST ,25", identity, "LLIST ,25"},
      {"an end between lines, renumbered", "LLIST ,25", from_100, "LLIST ,110", 1},
      {"a start between lines, renumbered", "LLIST 15,", from_100, "LLIST 110,", 1},
      {"both bounds", "LLIST 15,25:DELETE 10,30", from_100, "LLIST 110,110:DELETE 100,120", 4},
      {"a start before every line names the first", "DELETE 5,", from_100, "DELETE 100,", 1},
      {"an end after every line names the last", "LLIST ,99", from_100, "LLIST ,130", 1},
      {"a bound whose line keeps its number stays", "LLIST 25,", middle, "LLIST 25,"},
      {"a bound whose line keeps its number but not the range", "LLIST 11,",
       [] {
         RenumberOptions o;  // 10 becomes 15, after 11: LLIST 11, would cover it
         o.first = 10;
         o.last = 10;
         o.start = 15;
         return o;
       }(),
       "LLIST 20,", 1},
      {"a start after every line, still so", "LLIST 45,", identity, "LLIST 45,"},
      {"a start after every line that would not be", "LLIST 45,", from_100, ""},
      {"an end before every line that would not be", "LLIST ,5", from_1, ""},
      {"an end before every line, still so", "LLIST ,5", from_100, "LLIST ,5"},
      {"a lone number names its line", "DELETE 20", from_100, "DELETE 110", 1},
      {"a lone number of no line stays", "DELETE 15", identity, "DELETE 15"},
      {"a lone number of no line that renumbering would make real", "LLIST 15",
       [] {
         RenumberOptions o;
         o.start = 5;
         o.step = 5;
         return o;
       }(),
       ""},
  };
  for (const Case& c : cases) {
    const std::string program = lines + "40 " + c.statement + "\r";
    Renumbered done = RenumberOn1360(program, c.options);
    // Only the fact of a refusal is checked here, not its wording.
    if (c.becomes.empty()) {
      EXPECT_FALSE(done.refusals.Empty()) << c.what;
      continue;
    }
    // This has to stop the test on failure: a refused file has no bytes, and the size arithmetic
    // below would wrap round on an empty string.
    ASSERT_TRUE(done.refusals.Empty()) << c.what << ": " << Joined(done.refusals);
    const std::string& out = done.bytes;
    const size_t last = out.rfind('\r', out.size() - 2) + 1;
    // Skips the line number and its blank, whatever the width of the new number. The closing CR
    // stays in, hence the CR added to the expected text.
    const std::string statement = out.substr(out.find(' ', last) + 1);
    EXPECT_EQ(statement, c.becomes + "\r") << c.what;
    // Counts the line numbers that change, told apart by the start option. The case that starts at
    // 15 also changes one but gets 0 here; its rewritten bound already makes changed true. The
    // cases that start at 1 or 5 are refused and do not reach this line.
    const int64_t numbers_changed = c.options.start == 100 ? 4 : c.options.start == 11 ? 2 : 0;
    EXPECT_EQ(done.targets_rewritten, c.rewritten) << c.what;
    EXPECT_EQ(done.changed, numbers_changed > 0 || c.rewritten > 0) << c.what;
  }
  // A renumbering that changes no number rewrites nothing.
  Renumbered same = RenumberOn1360("10 LLIST ,25\r20 DELETE 15\r30 END\r", identity);
  EXPECT_FALSE(same.changed);
  EXPECT_EQ(same.targets_rewritten, 0);
  // A note may come even when nothing changes. The lone number 15 names no line and is reported,
  // while the end bound 25 is no line either but still bounds a range, so it gets no note.
  EXPECT_EQ(Joined(same.notes), "2: line 20: DELETE 15: there is no line 15; kept as it is\n");
}

// The machine is a value: on a model that keeps jump targets as digits, new digits may make a
// body too long to store, and renum refuses that line as the machine would.
TEST(Renumber, ABodyThatWouldPassTheMachinesLimitIsRefused) {
  const basic::Machine& pc1360 = basic::Pc1360();
  // The tables are those of the PC-1360. What matters is the empty target_prefix: without it a
  // jump target stays in the stored body as its digits, so a longer number makes a longer body.
  basic::MachineFacts facts{.name = "PC-DIGITS",
                            .keywords = pc1360.Keywords(),
                            .abbreviations = pc1360.Abbreviations(),
                            .keyword_prefix = 0xFE,
                            .target_prefix = std::nullopt,
                            .limits = pc1360.Limits(),
                            .memory = pc1360.Memory(),
                            .characters = &pc1360.Characters(),
                            .characters_known = true,
                            .speeds = pc1360.Speeds(),
                            .ported_from = nullptr};
  const basic::Machine digits(facts);
  // GOTO 2 (3 bytes), ":", REM (2) and 248 bytes: a body of 254; with GOTO 20, 255.
  const std::string program = "1 GOTO 2:REM " + std::string(248, 'x') + "\r2 END\r";
  // Shows that the line fits before renumbering, so the refusal below comes from the one added
  // digit alone. The text is cut before its CR because a single line is read.
  EXPECT_TRUE(basic::ReadStoredLine(program.substr(0, program.find('\r')), digits).stored);
  Renumbered done = Renumber(program, {}, digits);
  EXPECT_EQ(Joined(done.refusals),
            "1: line 10: 255 bytes after renumbering: the PC-DIGITS cannot store more than 254\n");
  EXPECT_TRUE(done.bytes.empty());
  EXPECT_TRUE(RenumberOn1360(program, {}).refusals.Empty());  // 3 bytes a target: no change
}

// The model's keywords name the targets: on the PC-1350 DELETE is no keyword (it reads
// DE LET E), so its number is none; and targets stay digits there, so that new digits may make a
// body too long to store.
TEST(Renumber, TheModelsKeywordsNameItsTargets) {
  const std::string program = "1 GOTO 2\r2 DELETE 1\r3 LLIST 1,2:ON A GOSUB 1,2\r";
  Renumbered on_1360 = RenumberOn1360(program, {});
  EXPECT_EQ(on_1360.bytes, "10 GOTO 20\r20 DELETE 10\r30 LLIST 10,20:ON A GOSUB 10,20\r");
  // The six are GOTO 2, DELETE 1, both bounds of LLIST and both entries of the ON list. On the
  // PC-1350 the DELETE falls away, which leaves five.
  EXPECT_EQ(on_1360.targets_rewritten, 6);
  Renumbered on_1350 = Renumber(program, {}, basic::Pc1350());
  EXPECT_EQ(on_1350.bytes, "10 GOTO 20\r20 DELETE 1\r30 LLIST 10,20:ON A GOSUB 10,20\r");
  EXPECT_EQ(on_1350.targets_rewritten, 5);
  // GOTO 2 (2 bytes), ":", REM and 250 bytes: a body of 254; with GOTO 20, 255.
  const std::string long_line = "1 GOTO 2:REM " + std::string(250, 'x') + "\r2 END\r";
  EXPECT_EQ(Joined(Renumber(long_line, {}, basic::Pc1350()).refusals),
            "1: line 10: 255 bytes after renumbering: the PC-1350 cannot store more than 254\n");
}

// Time linear in a line's length: a line of 100,000 statements, with strings, in one pass.
TEST(Renumber, ALongLineIsReadOnce) {
  // Each piece is 19 characters, so the line is about 1.9 million long. No time is asserted; work
  // that grew with the square of the length would show as a test that hardly ends. The colon
  // inside the string must not be taken for the end of a statement.
  std::string line = "1 ";
  for (int i = 0; i < 100000; ++i) line += "PRINT \"A:B\":GOTO 1:";
  line += "END\r";
  Renumbered done = RenumberOn1360(line, {});
  // The line is far longer than the machine can store, yet no refusal is expected: on the PC-1360
  // a target takes the same room whatever its digits, so renumbering does not lengthen the body.
  ASSERT_TRUE(done.refusals.Empty());
  EXPECT_EQ(done.targets_rewritten, 100000);
}

TEST(Renumber, CountsWhatItDoesAndKnowsWhenNothingChanges) {
  // The lines already stand at 10, 20 and 30, so every new number equals the old one. They still
  // count in lines, which tells how many the range holds and not how many changed.
  Renumbered done = RenumberOn1360("10 GOTO 20\r20 GOTO 10\r30 END\r", {});
  EXPECT_FALSE(done.changed);
  EXPECT_EQ(done.lines, 3);
  EXPECT_EQ(done.targets_rewritten, 0);
  done = RenumberOn1360("1 GOTO 2\r2 GOTO 1\r3 END\r", {});
  EXPECT_TRUE(done.changed);
  EXPECT_EQ(done.lines, 3);
  EXPECT_EQ(done.first_new, 10u);
  EXPECT_EQ(done.last_new, 30u);
  EXPECT_EQ(done.targets_rewritten, 2);
  // With no numbered line there is nothing to do, and that is a plain success with zero lines.
  done = RenumberOn1360("' no numbers\rPRINT 1\r", {});
  EXPECT_EQ(done.lines, 0);
  EXPECT_FALSE(done.changed);
}

// Random programs: after renumbering every jump leads to the line it led to before (its
// place in the file), no other byte changes, and renumbering back with the old start and
// step gives the file back.
TEST(Renumber, EveryJumpLeadsWhereItLedAndRenumberingBackGivesTheFile) {
  // Each {} is filled with a line number below. The 5 in the string and the 7 after REM are bait
  // and must stay as they are; anything joined on after a REM is part of the remark too.
  const char* statements[] = {"PRINT \"GOTO 5\"", "A=1",       "REM GOTO 7",      "IF A THEN {}",
                              "GOTO {}",          "GOSUB {}",  "ON A GOTO {},{}", "CLS",
                              "LIST {}",          "RESTORE {}"};
  // The seed is fixed, so each run tests the same 300 programs and a failure can be repeated.
  std::mt19937 random(1360);
  // Gives 0 to n - 1; n must not be 0.
  auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  for (int round = 0; round < 300; ++round) {
    // The highest number possible is 50 + 29 * 20 = 630, and after renumbering 300, so no program
    // comes near the machine's highest line.
    const uint32_t count = 1 + below(30), start = 1 + below(50), step = 1 + below(20);
    std::string program;
    for (uint32_t i = 0; i < count; ++i) {
      program += std::to_string(start + i * step) + " ";
      for (uint32_t part = below(3) + 1; part > 0; --part) {
        std::string statement = statements[below(std::size(statements))];
        // Loops because the ON statement has two places to fill. A number is picked from the
        // program's own lines, so no target leads to a missing line, which could bring a refusal.
        for (size_t at; (at = statement.find("{}")) != std::string::npos;)
          statement.replace(at, 2, std::to_string(start + below(count) * step));
        program += statement + (part > 1 ? ":" : "");
      }
      program += "\r\n";
    }
    Renumbered done = RenumberOn1360(program, {});
    ASSERT_TRUE(done.refusals.Empty()) << program << Joined(done.refusals);
    // Cuts the text at each CR LF and reads the lines as the PC-1360 would. Every line must end in
    // CR LF: without one the search gives npos, and end + 2 would wrap round to 1.
    auto lines_of = [](const std::string& text) {
      std::vector<basic::StoredLine> lines;
      for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        lines.push_back(
            basic::ReadStoredLine(std::string_view(text).substr(at, end - at), basic::Pc1360()));
        at = end + 2;
      }
      return lines;
    };
    std::vector<basic::StoredLine> before = lines_of(program), after = lines_of(done.bytes);
    // The sizes must match before after[i] is read with an index taken from before; the count of
    // targets is asserted below for the same reason.
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
      ASSERT_EQ(*after[i].number, 10 + 10 * i);
      ASSERT_EQ(before[i].targets.size(), after[i].targets.size()) << program;
      // Numbers are turned into places in the file so that they compare across the renumbering.
      // With start 7 and step 3, a jump to 13 leads to place (13 - 7) / 3 = 2; afterwards it must
      // be 30, as (30 - 10) / 10 = 2.
      for (size_t t = 0; t < before[i].targets.size(); ++t) {
        // The place of the line a target leads to, before and after.
        EXPECT_EQ((after[i].targets[t].number - 10) / 10,
                  (before[i].targets[t].number - start) / step)
            << program;
      }
      ASSERT_EQ(before[i].keywords.size(), after[i].keywords.size()) << program;
    }
    // The old start and step rebuild the old numbers because the program was evenly numbered from
    // the beginning.
    RenumberOptions back;
    back.start = start;
    back.step = step;
    Renumbered again = RenumberOn1360(done.bytes, back);
    ASSERT_TRUE(again.refusals.Empty()) << Joined(again.refusals);
    // Comparing whole texts also shows that no byte beside the numbers was touched. It can hold
    // because the numbers were written without leading zeros or inner blanks, which a rewritten
    // target would not get back.
    EXPECT_EQ(again.bytes, program);
  }
}

}  // namespace
}  // namespace pc::renum
