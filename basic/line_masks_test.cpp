#include "basic/line_masks.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "basic/keyword_table.hpp"
#include "basic/measure.hpp"
#include "common/text_file.hpp"
#include "tests/reference_rules.hpp"
#include "tests/temp_dir.hpp"

namespace pc::basic {
namespace {

using testing::TempDir;
using testing::WriteFile;

// The masks of bytes as their definitions say, one byte at a time.
RunMasks PlainMasks(const std::string& bytes) {
  RunMasks masks;
  size_t words = (bytes.size() + 63) / 64;
  for (auto* mask : {&masks.line_end, &masks.quote_parity, &masks.word_start, &masks.keyword_start})
    mask->assign(words, 0);
  bool odd = false;
  auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  auto is_upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto code = static_cast<uint8_t>(bytes[i]);
    uint64_t bit = uint64_t{1} << (i % 64);
    odd ^= code == '"';
    if (code == '\r') masks.line_end[i / 64] |= bit;
    if (odd) masks.quote_parity[i / 64] |= bit;
    if (code == ' ' && i + 1 < bytes.size() && is_letter(bytes[i + 1])) {
      masks.word_start[i / 64] |= bit;
      char first = bytes[i + 1];
      if (is_upper(first) && i + 2 < bytes.size() && is_upper(bytes[i + 2]))
        masks.keyword_start[i / 64] |= bit;
    }
  }
  masks.words = words;
  return masks;
}

TEST(RunMasks, EveryKernelGivesTheBitsOfTheDefinitions) {
  // Every byte value, at every offset of a word, and runs that end inside a word.
  std::mt19937 random(1360);
  const std::string often = " \"\r\nAZazGTR@[`{\x7F\x80\xFF";
  for (int round = 0; round < 300; ++round) {
    std::string bytes(random() % 300, '\0');
    for (char& c : bytes)
      c = random() % 2 ? often[random() % often.size()] : static_cast<char>(random() % 256);
    RunMasks want = PlainMasks(bytes);
    for (MaskKernel kernel : AvailableKernels()) {
      if (kernel == MaskKernel::kLineByLine) continue;
      RunMasks got;
      ComputeRunMasks(kernel, bytes.data(), bytes.size(), got);
      ASSERT_EQ(got.words, want.words);
      for (size_t w = 0; w < want.words; ++w) {
        ASSERT_EQ(got.line_end[w], want.line_end[w]) << KernelName(kernel) << " word " << w;
        ASSERT_EQ(got.quote_parity[w], want.quote_parity[w]) << KernelName(kernel);
        ASSERT_EQ(got.word_start[w], want.word_start[w]) << KernelName(kernel);
        ASSERT_EQ(got.keyword_start[w], want.keyword_start[w]) << KernelName(kernel);
      }
    }
  }
}

TEST(KeywordTable, TheWordLookUpFindsEveryEntryAndNothingElse) {
  const KeywordTable& table = Keywords();
  for (int k = 0; k < kKeywordCount; ++k) {
    std::string word(table.Entry(k).substr(1));
    word += "PADDING";  // what follows the closing blank is no part of the word
    EXPECT_EQ(table.MatchWord(word.data()), k) << table.Entry(k);
  }
  // Not closed by a blank, a keyword and more, a NUL inside, a line end, lower case.
  for (std::string word :
       {std::string("PRINTX   "), std::string("PRINT\r\n  "), std::string("IF\0 PAD  ", 9),
        std::string("GLCURSORS"), std::string("print    "), std::string("A        ")}) {
    EXPECT_EQ(table.MatchWord(word.data()), KeywordTable::kNone) << word;
  }
}

struct Scanned {
  int64_t bytes, keywords, lines;
  std::string first, last;
  bool operator==(const Scanned&) const = default;
};

// The whole-file scan by one kernel, in blocks of one size.
Scanned ScanFile(const std::string& bytes, MaskKernel kernel, size_t block_size) {
  WriteFile("P.BAS", bytes);
  TextReader reader(block_size);
  reader.Open("P.BAS");
  ProgramScan scan = ScanProgram(reader, kernel);
  reader.Close();
  return {scan.size.program_size, scan.size.command_count, scan.numbers.line_count,
          scan.numbers.first, scan.numbers.last};
}

TEST(ScanProgram, EveryKernelAndEverySplitGiveWhatTheLineByLineScanGives) {
  TempDir dir;
  const std::string long_line = "30 PRINT \"" + std::string(300, 'x') + "\" GOTO 10";
  const std::string files[] = {
      // Lines across the 64-byte words of the masks, keywords and quotes right at them.
      std::string(60, 'A') + " GOTO 5\r\n10 PRINT \"A\" THEN PRINT B\r\n" + std::string(62, ' ') +
          " PRINT \"\r\n20 IF A THEN GOTO 99\r\n",
      // A quote in the number text, an open quote carried to no other line, lower case.
      "1\"2 PRINT \"A\r\n10 PRINT A\r\n20 print A\r\n",
      // A line longer than the reader keeps, LF alone inside a line, CR alone.
      "10 A\r" + long_line + "\r\n40 B\nC\r\n",
      // A CR right before a Ctrl-Z, and a line that a Ctrl-Z ends.
      "10 PRINT A\r\x1A"
      "20 PRINT B\r\n",
      "10 PRINT A\r\n20 END \x1A",
      // Chains of keywords, a keyword closing at the line's end, the last byte a quote.
      "10 A TO STEP THEN B\r\n20 PRINT USING \"\r\n30 END \r\n40 X\"\r\n50\r\n\r\n",
      // Lines that only the reader gives whole, right up to the file's end.
      "10  GOTOTO N\r\n70 D=INT (RND 6)\r\n 30\r\n50 S=0\r\n60 FOR I=1 TO N\r\n"
      "90 PRINT \"DI N\r\n50 SE \";I;\": \";PRINT N\r\n20\x1DI\r\n110\x82PRINT \"SUM: \";S\r\n" +
          std::string("120\0\0  END\r\n", 13),
  };
  for (const std::string& file : files) {
    Scanned want = ScanFile(file, MaskKernel::kLineByLine, TextReader::kBlockSize);
    int64_t bytes = 0, keywords = 0;
    for (const std::string& line : reference::TextLines(file)) {
      bytes += reference::MeasureLine(line).bytes;
      keywords += reference::MeasureLine(line).keywords;
    }
    ASSERT_EQ(want.bytes, bytes) << file;
    ASSERT_EQ(want.keywords, keywords) << file;
    for (MaskKernel kernel : AvailableKernels()) {
      for (size_t block = 1; block <= file.size() + 1; ++block) {
        ASSERT_EQ(ScanFile(file, kernel, block), want)
            << KernelName(kernel) << ", blocks of " << block << ", file [" << file << "]";
      }
      // The bytes in memory, read as the file of them is.
      ProgramScan scan = ScanProgram(std::string_view(file), kernel);
      EXPECT_EQ((Scanned{scan.size.program_size, scan.size.command_count, scan.numbers.line_count,
                         scan.numbers.first, scan.numbers.last}),
                want)
          << KernelName(kernel) << ", from memory, file [" << file << "]";
    }
  }
}

// A program of many blocks: the same figures as the line-at-a-time scan, whatever the blocks.
TEST(ScanProgram, ALargeFileGivesWhatTheLineByLineScanGives) {
  TempDir dir;
  const std::string statements[] = {
      "PRINT \"A B\";X", "GOTO 100",           "IF A THEN GOTO 7", "REM GOTO 5",
      "print X",         "FOR I=1 TO 9",       "NEXT I",           "A$=\"OPEN",
      "GOSUB 20,30",     "INPUT \"N\";N",      "THEN PRINT",       "RETURN",
      "X=1:Y=2",         "\xCF\x80 PI",        "DATA 1,2,3",       "CLS\tEND",
      "LET A=B\nC",      "PRINT \"\" TO STEP", "RUN 10",           "READ A"};
  std::mt19937 random(1360);
  std::string program;
  for (int line = 0; program.size() < 40000; ++line) {
    int number = random() % 8 == 0 ? static_cast<int>(random() % 400) : 10 * (line % 300 + 1);
    program += std::to_string(number) + " ";
    for (int part = random() % 4; part >= 0; --part)
      program += statements[random() % std::size(statements)] + (part > 0 ? " : " : "");
    if (random() % 50 == 0) program += std::string(280, 'Z');
    program += random() % 30 == 0 ? "\r" : "\r\n";
  }
  program += "999 END";  // no CR at the end
  Scanned want = ScanFile(program, MaskKernel::kLineByLine, TextReader::kBlockSize);
  for (MaskKernel kernel : AvailableKernels()) {
    for (size_t block : {7, 64, 100, 999, 4096}) {
      ASSERT_EQ(ScanFile(program, kernel, block), want)
          << KernelName(kernel) << ", blocks of " << block;
    }
  }
  // One reader for two files, as kolvar reads many: the second scan owes nothing to the first.
  WriteFile("Q.BAS", program);
  TextReader reader(64);
  for (int round = 0; round < 2; ++round) {
    reader.Open("Q.BAS");
    ProgramScan scan = ScanProgram(reader);
    reader.Close();
    EXPECT_EQ(scan.size.program_size, want.bytes);
  }
}

}  // namespace
}  // namespace pc::basic
