#include "common/text_file.hpp"

#include <gtest/gtest.h>

#include "base/run_error.hpp"
#include "tests/temp_dir.hpp"

namespace pc {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The lines as ReadLine gives them; ForEachLine, which reads in place, must give the same.
std::vector<std::string> ReadLines(const std::string& bytes) {
  WriteFile("t.txt", bytes);
  TextReader reader;
  reader.Open("t.txt");
  std::vector<std::string> lines;
  std::string line;
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    lines.push_back(line);
  }
  reader.Open("t.txt");
  std::vector<std::string> in_place;
  reader.ForEachLine(line, [&](std::string_view view) { in_place.emplace_back(view); });
  EXPECT_EQ(in_place, lines);
  return lines;
}

TEST(TextReader, LineRules) {
  TempDir dir;
  using Lines = std::vector<std::string>;
  EXPECT_EQ(ReadLines("A\r\nB\rC"), (Lines{"A", "B", "C"}));
  EXPECT_EQ(ReadLines("A\nB\r\n"), (Lines{"A\nB"}));  // an LF alone is content
  EXPECT_EQ(ReadLines("A\r\n\r\nB"), (Lines{"A", "", "B"}));
  EXPECT_EQ(ReadLines("A\r\x1A"
                      "B\r"),
            (Lines{"A"}));  // Ctrl-Z ends the file
  EXPECT_EQ(ReadLines("A\x1A"
                      "B"),
            (Lines{"A"}));
  EXPECT_EQ(ReadLines(""), Lines{});
  EXPECT_EQ(ReadLines(std::string(300, 'x') + "\rB"), (Lines{std::string(255, 'x'), "B"}));
  // A line across the reader's blocks, and a CR at a block's end with its LF in the next.
  std::string across(TextReader::kBlockSize - 1, 'y');
  EXPECT_EQ(ReadLines(across + "\r\nZ"), (Lines{across.substr(0, 255), "Z"}));
  std::string many;
  for (int i = 0; i < 20000; ++i) many += std::to_string(i) + " A\r\n";  // lines across blocks
  EXPECT_EQ(ReadLines(many + "END\x1A"
                             "X\r")
                .size(),
            20001u);
}

TEST(TextReader, CharactersAndIntegers) {
  TempDir dir;
  WriteFile("t.txt", "2x\r\n \r\n  -123 9\r\n");
  TextReader reader;
  reader.Open("t.txt");
  EXPECT_EQ(reader.ReadChar(), '2');
  reader.SkipLine();
  EXPECT_EQ(reader.ReadInteger(), -123);  // line ends and blanks before the number are skipped
  EXPECT_EQ(reader.ReadInteger(), 9);
  EXPECT_EQ(reader.ReadInteger(), 0);    // nothing left: 0
  EXPECT_EQ(reader.ReadChar(), '\x1A');  // at the end: Ctrl-Z

  for (const char* bad : {"12a", "+", "32768", "1-2"}) {
    WriteFile("t.txt", bad);
    reader.Open("t.txt");
    try {
      reader.ReadInteger();
      ADD_FAILURE() << bad;
    } catch (const RunError& error) {
      EXPECT_EQ(error.code, kErrInvalidNumber) << bad;
    }
  }
  // A run of any length is judged whole.
  WriteFile("t.txt", std::string(100, '0') + "x");
  reader.Open("t.txt");
  EXPECT_THROW(reader.ReadInteger(), RunError);
  WriteFile("t.txt", std::string(100, '0') + "42 -32768");
  reader.Open("t.txt");
  EXPECT_EQ(reader.ReadInteger(), 42);
  EXPECT_EQ(reader.ReadInteger(), -32768);
}

TEST(TextWriter, AppendCutsAtTheFirstCtrlZOfTheLast128Bytes) {
  TempDir dir;
  std::string head(200, 'h');
  head[10] = '\x1A';  // too early to be cut at
  WriteFile("log.txt", head + "tail\x1A\x1A");
  TextWriter log;
  log.OpenForAppend("log.txt");
  log.WriteLine("new");
  log.Close();
  EXPECT_EQ(ReadFile("log.txt"), head + "tail" + "new\r\n");
}

}  // namespace
}  // namespace pc
