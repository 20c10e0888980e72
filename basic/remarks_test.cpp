// A program without its remarks: the cases of one table, each line as varnel sends it with
// remarks=drop; and what the checks say it stores, against the checks of the text itself, on
// random programs.
#include "basic/remarks.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "basic/checks.hpp"
#include "basic/pc1350.hpp"
#include "basic/pc1360.hpp"

namespace pc::basic {
namespace {

TEST(DropRemarks, EachLineAsItIsSent) {
  struct Case {
    const char* what;
    std::string program, sent;
    const Machine* machine = &Pc1360();
  } cases[] = {
      {"a remark at the end", "10 A=1:REM SET A\r20 END\r", "10 A=1\r20 END\r"},
      {"the blanks and the colon go with it", "10 A=1 :  REM X\r\n", "10 A=1\r\n"},
      {"REM glued", "10 A=1:REMX\r", "10 A=1\r"},
      {"in lower case", "10 A=1:rem x\r", "10 A=1\r"},
      {"a remark line named by nothing goes whole", "10 REM TITLE\r20 END\r", "20 END\r"},
      {"a line of one REM and blanks", "10 REM   \r20 END\r", "20 END\r"},
      {"a remark line named by GOTO", "10 REM LOOP\r20 GOTO 10\r", "10 REM\r20 GOTO 10\r"},
      {"named by GOSUB in ON's list", "5 ON A GOSUB 10,20\r10 REM ONE\r20 REM TWO\r",
       "5 ON A GOSUB 10,20\r10 REM\r20 REM\r"},
      {"named by a lone DELETE number", "10 REM X\r20 DELETE 10\r", "10 REM\r20 DELETE 10\r"},
      {"a range bound names none", "10 REM X\r20 LLIST 10,20\r", "20 LLIST 10,20\r"},
      {"RENUM's and CHAIN's numbers name none", "10 REM X\r20 RENUM 10,10\r", "20 RENUM 10,10\r"},
      {"an earlier line of its number before it", "10 A=1\r10 REM GONE\r", "10 A=1\r10 REM\r"},
      {"a computed target may land anywhere", "10 REM X\r20 GOTO A*10\r", "10 REM\r20 GOTO A*10\r"},
      {"REM after THEN keeps the word", "10 IF A THEN REM X\r", "10 IF A THEN REM\r"},
      {"REM in a string is none", "10 PRINT \"A:REM\":B=1\r", "10 PRINT \"A:REM\":B=1\r"},
      {"only its colon before it", "10 ::REM X\r20 END\r", "20 END\r"},
      {"a byte order mark stays",
       "\xEF\xBB\xBF"
       "10 REM X\r20 END\r",
       "\xEF\xBB\xBF"
       "20 END\r"},
      {"everything from a Ctrl-Z on stays",
       "10 A:REM X\r\x1A"
       "20 B:REM Y\r",
       "10 A\r\x1A"
       "20 B:REM Y\r"},
      {"lines without a number stay", "REM NOT A LINE\r10 END\r", "REM NOT A LINE\r10 END\r"},
      {"a number no line can have: the machine holds nothing of it either way",
       "70000 REM X\r10 END\r", "10 END\r"},
      {"the model's REM: on the PC-1350 DELETE is no jump", "10 REM X\r20 DELETE 10\r",
       "20 DELETE 10\r", &Pc1350()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DropRemarks(c.program, *c.machine).text, c.sent) << c.what;
    // Every line keeps its place where asked: a line dropped whole leaves its line end.
    const RemarklessProgram placed = DropRemarks(c.program, *c.machine, true);
    size_t lines = 0;
    for (char ch : placed.text) lines += ch == '\r';
    size_t program_lines = 0;
    for (char ch : c.program) program_lines += ch == '\r';
    EXPECT_EQ(lines, program_lines) << c.what;
  }
  // Where each line came from, for the progress of a transfer.
  const RemarklessProgram dropped = DropRemarks("10 REM A\r\n20 B=1:REM C\r\n", Pc1360());
  ASSERT_EQ(dropped.lines.size(), 2u);
  EXPECT_EQ(dropped.lines[0].text_end, 0u);
  EXPECT_EQ(dropped.lines[0].file_end, 10u);
  EXPECT_EQ(dropped.lines[1].text_end, 8u);
  EXPECT_EQ(dropped.lines[1].file_end, 24u);
}

// What the checks say the machine would store without the remarks, in their one reading of
// the file, is what it stores of the text DropRemarks gives, on random programs of the words
// that matter (remarks, jumps to them, numbers again, computed jumps, lines too long).
TEST(DropRemarks, TheChecksFigureIsTheStoredSizeOfWhatIsSent) {
  const std::string parts[] = {"REM",
                               "REM X",
                               ":",
                               "A=1",
                               " ",
                               "GOTO ",
                               "GOSUB ",
                               "10",
                               "20",
                               "30",
                               "A*10",
                               "THEN ",
                               "IF A ",
                               "\"A:REM\"",
                               "LLIST ",
                               ",",
                               "ON A GOTO ",
                               "rem",
                               std::string(120, 'x')};
  std::mt19937 random(42);
  for (const Machine* machine : {&Pc1360(), &Pc1350()}) {
    ProgramChecks checks(*machine);
    for (int program = 0; program < 1000; ++program) {
      std::string text;
      const int lines = 1 + static_cast<int>(random() % 8);
      for (int line = 0; line < lines; ++line) {
        text += std::to_string(10 * (1 + random() % 4)) + " ";
        const int pieces = static_cast<int>(random() % 6);
        for (int piece = 0; piece < pieces; ++piece) text += parts[random() % std::size(parts)];
        text += "\r";
      }
      checks.CheckText(text, Charset::kNone);
      const int64_t figure = checks.StoredBytesWithoutRemarks();
      const std::string sent = DropRemarks(text, *machine).text;
      checks.CheckText(sent, Charset::kNone);
      ASSERT_EQ(figure, checks.StoredBytes()) << machine->Name() << ": " << text;
      ASSERT_EQ(checks.StoredBytesWithoutRemarks(), checks.StoredBytes())
          << text << "\n=> " << sent;
    }
  }
}

}  // namespace
}  // namespace pc::basic
