// The reading of a line as the PC-1360 tokenizes it, alone, on one thread: the file's lines
// (CR LF, CR or LF) read from memory one after the other, the median of five passes, in MB/s.
// Usage: bench_tokenizer FILE ...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "basic/pc1360.hpp"
#include "basic/program_lines.hpp"
#include "basic/stored_line.hpp"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  for (int arg = 1; arg < argc; ++arg) {
    std::ifstream in(argv[arg], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> seconds;
    int64_t stored = 0;
    for (int run = 0; run < 5; ++run) {
      pc::basic::ProgramLines lines;
      pc::basic::StoredLine read;
      stored = 0;
      Clock::time_point start = Clock::now();
      auto on_line = [&](std::string_view line, pc::basic::LineEnd, int64_t, bool) {
        pc::basic::ReadStoredLine(line, pc::basic::Pc1360(), read);
        stored += static_cast<int64_t>(read.body_bytes) + read.targets.size();
      };
      lines.Start();
      lines.Feed(text, on_line);
      lines.Finish(on_line);
      seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%s: %.0f MB/s (%zu bytes in %.3f s; %lld)\n", argv[arg],
                static_cast<double>(text.size()) / seconds[2] / 1e6, text.size(), seconds[2],
                static_cast<long long>(stored));
  }
  return 0;
}
