#pragma once
// The PC-1360 size model: every program line costs 4 bytes, every recognised keyword 2, every
// other character 1, except the blank after the line number and the blanks around keywords.
#include <cstdint>
#include <string>
#include <string_view>

#include "basic/line_masks.hpp"
#include "common/text_file.hpp"

namespace pc::basic {

inline constexpr size_t kLineNumberTextLimit = 7;

// The line-number text: the characters before the line's first blank (the whole line when it
// has none), of which at most the first 7 are kept.
std::string_view LineNumberText(std::string_view line);

struct LineSize {
  int64_t bytes = 0;
  int64_t keywords = 0;
};

// The size on the PC-1360 of one line as the text file reader gives it.
LineSize MeasureLine(std::string_view line);

// The line-number texts of the first and the last line.
struct LineNumbers {
  std::string first;  // of the file's first line
  std::string last;   // of its last line
  int64_t line_count = 0;
};

// The whole program's size and keyword count.
struct FileSize {
  int64_t program_size = 0;
  int64_t command_count = 0;
};

struct ProgramScan {
  LineNumbers numbers;
  FileSize size;
};

// Both, in one pass over one reading of the file. The kernels only change how fast: every
// one gives the same figures.
ProgramScan ScanProgram(TextReader& file, MaskKernel kernel = BestKernel());
// The same of a program's bytes in memory, read as a file of them would be.
ProgramScan ScanProgram(std::string_view text, MaskKernel kernel = BestKernel());

}  // namespace pc::basic
