#include "sizescan/measure.hpp"

#include "sizescan/keyword_table.hpp"

namespace pc::kolvar {

std::string_view LineNumberText(std::string_view line) {
  size_t blank = line.find(' ');
  size_t length = blank == std::string_view::npos ? line.size() : blank;
  return line.substr(0, std::min(length, kLineNumberTextLimit));
}

LineSize MeasureLine(std::string_view line) {
  const KeywordTable& keywords = Keywords();
  std::string_view text = line.substr(LineNumberText(line).size());
  const int64_t length = static_cast<int64_t>(text.size());
  LineSize size;
  int64_t line_bytes = length;
  size.bytes = 4;
  bool outside_quotes = true;
  int64_t p = 0;  // 1-based position in text
  do {
    ++p;
    bool matched_here = false;
    if (p <= length && text[p - 1] == '"') outside_quotes = !outside_quotes;
    if (outside_quotes) {
      // Entries are tried in table order; after a match the search goes on with the next
      // entry at the keyword's closing blank, so only a later entry can chain on.
      int first_allowed = 0;
      for (;;) {
        int k = keywords.MatchAt(text, static_cast<size_t>(p - 1));
        if (k < first_allowed) break;
        int64_t m = static_cast<int64_t>(keywords.Entry(k).size());
        size.bytes += 2;
        line_bytes -= m;
        p += m - 1;
        ++size.commands;
        matched_here = true;
        first_allowed = k + 1;
      }
    }
    if (p == 1 && !matched_here) --line_bytes;  // the blank after the line number
  } while (p < length - 1);
  size.bytes += line_bytes;
  return size;
}

LineNumbers CollectLineNumbers(TextReader& file) {
  LineNumbers numbers;
  std::string line;
  while (!file.AtEnd()) {
    file.ReadLine(line);
    std::string_view number = LineNumberText(line);
    if (numbers.line_count == 0) numbers.first.assign(number);
    numbers.last.assign(number);
    ++numbers.line_count;
  }
  return numbers;
}

FileSize MeasureFile(TextReader& file) {
  FileSize total;
  std::string line;
  while (!file.AtEnd()) {
    file.ReadLine(line);
    LineSize size = MeasureLine(line);
    total.program_size += size.bytes;
    total.command_count += size.commands;
  }
  return total;
}

}  // namespace pc::kolvar
