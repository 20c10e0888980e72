#include "basic/stored_program.hpp"

#include <gtest/gtest.h>

#include <string>

#include "basic/pc1360.hpp"

namespace pc::basic {
namespace {

int64_t StoredBytes(std::string_view text, Charset charset = Charset::kNone, size_t cut = 0) {
  StoredProgram program(Pc1360());
  program.StartFile(charset);
  if (cut == 0) {
    program.Feed(text);
  } else {
    for (size_t at = 0; at < text.size(); at += cut) program.Feed(text.substr(at, cut));
  }
  program.Finish();
  return program.Bytes();
}

// Each stored line costs its body plus 4; what the machine does not keep costs nothing.
TEST(StoredProgram, CountsTheLinesTheMachineKeeps) {
  struct Case {
    const char* what;
    std::string text;
    int64_t bytes;
  } cases[] = {
      {"CR lines", "10 A=1\r20 END\r", 7 + 6},
      {"LF lines", "10 A=1\n20 END\n", 7 + 6},
      {"CR LF lines", "10 A=1\r\n20 END\r\n", 7 + 6},
      {"no line end at the end", "10 A=1\r\n20 END", 7 + 6},
      {"empty lines and blanks", "\r\n\n   \r\n10 A=1\r\n", 7},
      {"a line without a number", "PRINT A\n10 A=1\n", 7},
      {"a number given again replaces", "10 A=1\n10 PRINT A\n", 7},
      {"a number alone deletes", "10 A=1\n20 END\n10\n", 6},
      {"numbers the machine refuses", "0 A\n65280 A\n65279 A\n", 5},
      {"a byte order mark",
       "\xEF\xBB\xBF"
       "10 A=1\n",
       7},
      {"a body too long keeps the line before", "10 A\n10 REM " + std::string(300, 'x') + "\n", 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoredBytes(c.text), c.bytes) << c.what;
    // However the bytes are cut into blocks, also between a CR and its LF.
    for (size_t cut : {1, 2, 3, 7})
      EXPECT_EQ(StoredBytes(c.text, Charset::kNone, cut), c.bytes) << c.what << ", cut " << cut;
  }
}

// With a charset a character of the machine's table or a placeholder is one code, as varnel
// sends it; without one, each byte counts.
TEST(StoredProgram, CountsCharactersAsTheCableSendsThem) {
  const std::string text = "10 PRINT \"\xCF\x80[PI]\"\n";  // pi in UTF-8 and as placeholder
  EXPECT_EQ(StoredBytes(text, Charset::kUtf8), 4 + 2 + 4);
  EXPECT_EQ(StoredBytes(text, Charset::kAscii), 4 + 2 + 4);
  EXPECT_EQ(StoredBytes(text, Charset::kNone), 4 + 2 + 8);  // the string byte for byte
}

TEST(StoredProgram, AFileStartsAfresh) {
  StoredProgram program(Pc1360());
  program.StartFile(Charset::kNone);
  program.Feed("10 A=1\n20 END\n");
  program.Finish();
  EXPECT_EQ(program.Bytes(), 13);
  program.StartFile(Charset::kNone);
  program.Feed("10 END\n");
  program.Finish();
  EXPECT_EQ(program.Bytes(), 6);
}

}  // namespace
}  // namespace pc::basic
