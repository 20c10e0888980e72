#pragma once
// The programs' rules written one byte at a time, as plainly as they read, to hold the fast
// block implementations against (unit tests and fuzz targets share them).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basic/keyword_table.hpp"
#include "basic/measure.hpp"
#include "lineconv/line_endings.hpp"

namespace pc::reference {

// Lines as the text file reader gives them: a CR ends a line and an LF right after it is
// skipped, a Ctrl-Z ends the file, 255 characters of a line are kept.
inline std::vector<std::string> TextLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < bytes.size() && bytes[i] != '\x1A') {
    std::string line;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\x1A') {
      if (line.size() < 255) line.push_back(bytes[i]);
      ++i;
    }
    if (i < bytes.size() && bytes[i] == '\r') {
      ++i;
      if (i < bytes.size() && bytes[i] == '\n') ++i;
    }
    lines.push_back(line);
  }
  return lines;
}

// The size measure, trying all 125 entries at every position.
inline kolvar::LineSize MeasureLine(std::string_view line) {
  const kolvar::KeywordTable& table = kolvar::Keywords();
  std::string_view text = line.substr(kolvar::LineNumberText(line).size());
  int64_t length = static_cast<int64_t>(text.size());
  int64_t line_bytes = length, bytes = 4, commands = 0, p = 0;
  bool outside = true;
  do {
    ++p;
    bool matched = false;
    if (p <= length && text[p - 1] == '"') outside = !outside;
    if (outside) {
      for (int k = 0; k < kolvar::kKeywordCount; ++k) {
        int64_t m = static_cast<int64_t>(table.Entry(k).size());
        if (m <= length - p + 1 && text.substr(p - 1, m) == table.Entry(k)) {
          bytes += 2;
          line_bytes -= m;
          p += m - 1;
          ++commands;
          matched = true;
        }
      }
    }
    if (p == 1 && !matched) --line_bytes;
  } while (!(p >= length - 1));
  return {bytes + line_bytes, commands};
}

inline brisko::LineEndingKind DetectLineEndingKind(std::string_view bytes) {
  using brisko::LineEndingKind;
  uint8_t previous = 0;
  LineEndingKind kind = LineEndingKind::kUndecided;
  for (char c : bytes) {
    uint8_t current = static_cast<uint8_t>(c);
    if (current == '\n' && previous == '\r') {
      kind = LineEndingKind::kCrLf;
    } else if (current != '\n' && previous == '\r') {
      kind = LineEndingKind::kCrAlone;
    } else if (current == '\n' && previous != '\r') {
      kind = LineEndingKind::kLfAlone;
    }
    previous = current;
    if (kind != LineEndingKind::kUndecided) break;
  }
  return kind;
}

// Brisko's copy with its dots (one per tenth of the input).
inline std::string ConvertLineEndings(std::string_view bytes, brisko::LineEndingKind kind,
                                      int* dots) {
  using brisko::LineEndingKind;
  std::string out;
  int64_t count = 0;
  *dots = 0;
  for (char c : bytes) {
    ++count;
    if (kind == LineEndingKind::kCrAlone && c == '\r') {
      out += "\r\n";
    } else if (kind == LineEndingKind::kLfAlone && c == '\n') {
      out += "\r\n";
    } else if (!(kind == LineEndingKind::kCrLf && c == '\n')) {
      out += c;
    }
    if (static_cast<double>(count) >= static_cast<double>(bytes.size()) / 10.0) {
      ++*dots;
      count = 0;
    }
  }
  return out;
}

// Omblet's copy by passes with its dots (one per twentieth of the input, counted in passes).
inline std::string StripCarriageReturns(std::string_view bytes, int* dots) {
  std::string out;
  size_t i = 0;
  int64_t passes = 0;
  *dots = 0;
  while (i < bytes.size()) {
    ++passes;
    out += bytes[i++];
    while (i < bytes.size()) {
      char c = bytes[i++];
      if (c == '\r') break;
      out += c;
    }
    if (static_cast<double>(passes) >= static_cast<double>(bytes.size()) / 20.0) {
      ++*dots;
      passes = 0;
    }
  }
  return out;
}

}  // namespace pc::reference
