#include "host/windows_command_line.hpp"

#include <cctype>

namespace pc {

std::vector<bool> QuotedWords(std::string_view line) {
  std::vector<bool> quoted;
  size_t at = 0;
  auto blank = [&](size_t i) { return line[i] == ' ' || line[i] == '\t'; };
  // The program's name: up to the next quote when it starts with one, else to a blank.
  if (at < line.size()) {
    bool starts_quoted = line[0] == '"';
    if (starts_quoted) {
      size_t close = line.find('"', 1);
      at = close == std::string_view::npos ? line.size() : close + 1;
    }
    while (at < line.size() && !blank(at)) ++at;
    quoted.push_back(starts_quoted);
  }
  for (;;) {
    while (at < line.size() && blank(at)) ++at;
    if (at >= line.size()) break;
    bool in_quotes = false, any_quote = false;
    while (at < line.size() && (in_quotes || !blank(at))) {
      size_t backslashes = 0;
      while (at < line.size() && line[at] == '\\') ++backslashes, ++at;
      if (at < line.size() && line[at] == '"') {
        ++at;
        if (backslashes % 2 == 1) continue;  // an escaped quote is a character
        any_quote = true;
        if (in_quotes && at < line.size() && line[at] == '"') {
          ++at;  // "" within quotes is one quote character, and the quotes go on
          continue;
        }
        in_quotes = !in_quotes;
      } else if (backslashes == 0) {
        ++at;
      }
    }
    quoted.push_back(any_quote);
  }
  return quoted;
}

namespace {

// The length of the UTF-8 character that starts with this byte (1 for a stray byte).
size_t CharacterLength(unsigned char first) {
  if (first >= 0xF0) return 4;
  if (first >= 0xE0) return 3;
  if (first >= 0xC0) return 2;
  return 1;
}

bool SameCharacter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

}  // namespace

bool MatchesWildcards(std::string_view pattern, std::string_view name) {
  // Greedy with one step back to the last star: linear in practice, never exponential.
  size_t p = 0, n = 0, star = std::string_view::npos, star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharacterLength(static_cast<unsigned char>(name[n]));
    } else if (p < pattern.size() && SameCharacter(pattern[p], name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      star_name += CharacterLength(static_cast<unsigned char>(name[star_name]));
      n = star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace pc
