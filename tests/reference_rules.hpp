#pragma once
// The programs' rules written one byte at a time, as plainly as they read, to hold the fast
// block implementations against (unit tests and fuzz targets share them).
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basic/keyword_table.hpp"
#include "basic/measure.hpp"
#include "basic/pc1360.hpp"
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
inline basic::LineSize MeasureLine(std::string_view line) {
  const basic::KeywordTable& table = basic::Keywords();
  std::string_view text = line.substr(basic::LineNumberText(line).size());
  int64_t length = static_cast<int64_t>(text.size());
  int64_t line_bytes = length, bytes = 4, keywords = 0, p = 0;
  bool outside = true;
  do {
    ++p;
    bool matched = false;
    if (p <= length && text[p - 1] == '"') outside = !outside;
    if (outside) {
      for (int k = 0; k < basic::kKeywordCount; ++k) {
        int64_t m = static_cast<int64_t>(table.Entry(k).size());
        if (m <= length - p + 1 && text.substr(p - 1, m) == table.Entry(k)) {
          bytes += 2;
          line_bytes -= m;
          p += m - 1;
          ++keywords;
          matched = true;
        }
      }
    }
    if (p == 1 && !matched) --line_bytes;
  } while (!(p >= length - 1));
  return {bytes + line_bytes, keywords};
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

// A line as the PC-1360 stores it, read as plainly as the rules read: first the tokens (strings,
// the remark, each word's longest keyword or abbreviation, tried against every spelling), then
// the statements' jump targets from those tokens, then the body's bytes.
struct StoredReading {
  bool has_number = false;
  uint32_t number = 0;  // 65280 for any larger number
  bool only_number = false;
  bool stored = false;
  size_t body = 0;
  std::vector<std::pair<size_t, uint32_t>> targets;  // where each starts, and its number
};

inline StoredReading ReadLineAsStored(std::string_view line) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  auto is_word = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '$' || c == '#' || c == '.';
  };
  StoredReading read;
  size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  if (i == line.size() || !is_digit(line[i])) return read;
  read.has_number = true;
  uint64_t number = 0;
  while (i < line.size() && is_digit(line[i])) {
    number = std::min<uint64_t>(number * 10 + static_cast<uint64_t>(line[i] - '0'), 65280);
    ++i;
  }
  read.number = static_cast<uint32_t>(number);
  while (i < line.size() && is_blank(line[i])) ++i;
  if (i < line.size() && line[i] == ':') ++i;
  while (i < line.size() && is_blank(line[i])) ++i;
  read.only_number = i == line.size();

  // The tokens: a keyword (its mark), a string, the remark, or one other byte.
  struct Token {
    enum Kind { kKeyword, kString, kRemark, kByte } kind;
    size_t at, length;
    const basic::Keyword* keyword = nullptr;
  };
  std::vector<Token> tokens;
  while (i < line.size()) {
    if (is_blank(line[i])) {
      ++i;
    } else if (line[i] == '"') {
      size_t end = line.find('"', i + 1);
      end = end == std::string_view::npos ? line.size() : end + 1;
      tokens.push_back({Token::kString, i, end - i});
      i = end;
    } else if (is_word(line[i])) {
      size_t end = i;
      while (end < line.size() && is_word(line[end])) ++end;
      while (i < end) {
        // The longest spelling at i, any of them.
        const basic::Keyword* best = nullptr;
        size_t best_length = 0;
        auto try_spelling = [&](std::string_view spelling, const basic::Keyword* keyword) {
          if (spelling.size() > end - i || spelling.size() <= best_length) return;
          for (size_t k = 0; k < spelling.size(); ++k)
            if (upper(line[i + k]) != spelling[k]) return;
          best = keyword;
          best_length = spelling.size();
        };
        for (const basic::Keyword& keyword : basic::Pc1360().Keywords())
          try_spelling(keyword.text, &keyword);
        for (const basic::Abbreviation& abbreviation : basic::Pc1360().Abbreviations())
          for (const basic::Keyword& keyword : basic::Pc1360().Keywords())
            if (keyword.text == abbreviation.keyword) try_spelling(abbreviation.text, &keyword);
        if (!best) {
          tokens.push_back({Token::kByte, i, 1});
          ++i;
          continue;
        }
        tokens.push_back({Token::kKeyword, i, best_length, best});
        i += best_length;
        if (best->text == "REM") {
          // The rest of its word, then (after its blanks) the rest of the line.
          size_t rest = end;
          while (rest < line.size() && is_blank(line[rest])) ++rest;
          tokens.push_back({Token::kRemark, i, (end - i) + (line.size() - rest)});
          i = line.size();
          end = i;
        }
      }
      i = end;
    } else {
      tokens.push_back({Token::kByte, i, 1});
      ++i;
    }
  }

  // A plain number from text position at: digits with blanks between them, up to 65279, and
  // the position after its last digit.
  auto plain_number = [&](size_t at, uint32_t* value, size_t* after) {
    if (at >= line.size() || !is_digit(line[at])) return false;
    uint64_t n = 0;
    size_t last = at;
    for (size_t k = at; k < line.size() && (is_digit(line[k]) || is_blank(line[k])); ++k) {
      if (!is_digit(line[k])) continue;
      n = n * 10 + static_cast<uint64_t>(line[k] - '0');
      if (n > 65279) return false;
      last = k + 1;
    }
    *value = static_cast<uint32_t>(n);
    *after = last;
    return true;
  };
  // Whether the statement or the line ends after position at (blanks aside).
  auto ends_after = [&](size_t at) {
    while (at < line.size() && is_blank(line[at])) ++at;
    return at == line.size() || line[at] == ':';
  };
  // The targets, by the token after a keyword: for N, the number right after it when the
  // statement or the line ends after the number; for a list, each element of the statement's
  // comma list (outside brackets) that is a plain number and nothing else.
  std::vector<std::pair<size_t, size_t>> target_spans;  // [from, to) in the text
  bool on_pending = false;
  for (size_t t = 0; t < tokens.size(); ++t) {
    const Token& token = tokens[t];
    if (token.kind == Token::kByte && line[token.at] == ':') on_pending = false;
    if (token.kind != Token::kKeyword) continue;
    using Role = basic::KeywordRole;
    Role role = token.keyword->role;
    bool list = role == Role::kRange || role == Role::kOtherNumbers;
    if (role == Role::kOnList) on_pending = true;
    if (role == Role::kTarget && on_pending &&
        (token.keyword->text == "GOTO" || token.keyword->text == "GOSUB")) {
      list = true;
      on_pending = false;
    }
    size_t start = token.at + token.length;
    if (list) {
      // The statement's elements: from start to the next ':' outside strings, split at
      // commas outside brackets; a plain element is blanks, digits, blanks.
      size_t element = start;
      int depth = 0;
      bool plain = true;
      size_t u = t + 1;
      auto finish = [&](size_t end) {
        uint32_t value = 0;
        size_t after = 0;
        size_t first = element;
        while (first < end && is_blank(line[first])) ++first;
        if (plain && plain_number(first, &value, &after) && after <= end) {
          size_t tail = after;
          while (tail < end && is_blank(line[tail])) ++tail;
          // A number in the lists of two keywords (CHAIN A,CHAIN,7) is one target.
          bool known = false;
          for (const auto& [from, to] : target_spans) known |= from == first;
          if (tail == end && !known) {
            read.targets.push_back({first, value});
            target_spans.push_back({first, after});
          }
        }
      };
      for (; u < tokens.size(); ++u) {
        const Token& next = tokens[u];
        if (next.kind == Token::kByte) {
          char c = line[next.at];
          if (c == ':') break;
          if (c == '(') ++depth, plain = false;
          if (c == ')' && depth > 0) --depth;
          if (c == ',' && depth == 0) {
            finish(next.at);
            element = next.at + 1;
            plain = true;
            continue;
          }
          if (!is_digit(c)) plain = false;
        } else {
          plain = false;
        }
      }
      finish(u < tokens.size() ? tokens[u].at : line.size());
    } else if (role == Role::kTarget) {
      size_t first = start;
      while (first < line.size() && is_blank(line[first])) ++first;
      uint32_t value = 0;
      size_t after = 0;
      if (t + 1 < tokens.size() && tokens[t + 1].kind == Token::kByte &&
          tokens[t + 1].at == first && plain_number(first, &value, &after)) {
        if (ends_after(after)) {
          read.targets.push_back({first, value});
          target_spans.push_back({first, after});
        }
      }
    }
  }

  // The body: a keyword 2 bytes, a target 3, every other token its bytes.
  for (const Token& token : tokens) {
    bool in_target = false;
    for (const auto& [from, to] : target_spans) in_target |= token.at >= from && token.at < to;
    if (in_target) continue;
    read.body += token.kind == Token::kKeyword ? 2 : token.length;
  }
  read.body += 3 * target_spans.size();
  read.stored = read.number >= 1 && read.number <= 65279 && !read.only_number && read.body <= 254;
  return read;
}

}  // namespace pc::reference
