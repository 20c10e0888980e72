#include "common/text_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
  reader.ForEachLine(line, [&](std::string_view view, size_t) { in_place.emplace_back(view); });
  EXPECT_EQ(in_place, lines);
  TextReader memory;  // the bytes in memory read as the file of them
  memory.OpenText(bytes);
  std::vector<std::string> from_memory;
  memory.ForEachLine(line, [&](std::string_view view, size_t) { from_memory.emplace_back(view); });
  EXPECT_EQ(from_memory, lines);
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

// A file is read as long as it was when it was opened: cut meanwhile, the reading stops with
// a read past its end (as brisko's does), however much was read; grown meanwhile, the lines
// added are no part of it; a Ctrl-Z before the cut ends it as always.
TEST(TextReader, AFileCutWhileItIsReadIsAReadPastItsEnd) {
  TempDir dir;
  std::string program;
  for (int i = 1; i <= 400; ++i) program += std::to_string(10 * i) + " PRINT A\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    int64_t new_length;  // after the first line was read
    size_t lines;        // -1: read past the end
  };
  const Case cases[] = {
      {"cut to nothing", program, 0, SIZE_MAX},
      {"cut in its middle", program, static_cast<int64_t>(program.size() / 2), SIZE_MAX},
      {"grown", program, static_cast<int64_t>(program.size() * 2), 400},
      {"cut after a Ctrl-Z", program.substr(0, 50) + "\x1A" + program, 60, 5},
  };
  for (const Case& c : cases) {
    WriteFile("t.txt", c.bytes);
    TextReader reader(64);
    reader.Open("t.txt");
    std::string line;
    reader.ReadLine(line);
    if (c.new_length > static_cast<int64_t>(c.bytes.size())) {
      WriteFile("t.txt", c.bytes + c.bytes);  // the same file, written on from its start
    } else {
      std::filesystem::resize_file("t.txt", static_cast<uintmax_t>(c.new_length));
    }
    size_t lines = 1;
    try {
      reader.ForEachLine(line, [&](std::string_view, size_t) { ++lines; });
    } catch (const RunError& error) {
      EXPECT_EQ(error.code, kErrReadPastEnd) << c.what;
      lines = SIZE_MAX;
    }
    EXPECT_EQ(lines, c.lines) << c.what;
    reader.Close();
  }
}

// The integer of a text file (the speed of varnel.ini): the run of characters above 32,
// judged whole as a signed 16-bit decimal number.
TEST(IntegerRun, JudgesTheWholeRunAsASigned16BitNumber) {
  auto value_of = [](std::string_view run) {
    IntegerRun judged;
    for (char c : run) judged.Add(c);
    return judged.Value();
  };
  EXPECT_EQ(value_of(""), 0);  // no run: 0
  EXPECT_EQ(value_of("-123"), -123);
  EXPECT_EQ(value_of("+9"), 9);
  EXPECT_EQ(value_of(std::string(100, '0') + "42"), 42);  // a run of any length
  EXPECT_EQ(value_of("-32768"), -32768);
  EXPECT_EQ(value_of("32767"), 32767);
  for (const std::string& bad :
       std::vector<std::string>{"12a", "+", "32768", "1-2", std::string(100, '0') + "x"}) {
    try {
      value_of(bad);
      ADD_FAILURE() << bad;
    } catch (const RunError& error) {
      EXPECT_EQ(error.code, kErrInvalidNumber) << bad;
    }
  }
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
