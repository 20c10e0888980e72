#pragma once
// The Windows command line as a program reads it when no shell has expanded its wildcards:
// which words were quoted, and which names a pattern matches. Pure text, the same on every
// host (only the Windows start uses it), so that it is tested everywhere.
#include <string_view>
#include <vector>

namespace pc {

// For each word of a command line in UTF-8, split as the C runtime splits it (blanks and tabs
// between words, double quotes group, backslashes escape only a quote; the program's name
// first, quoted or not): whether a quote took part in it. cmd passes the words on as typed,
// so a quoted pattern ("*.BAS") is a name, never expanded.
std::vector<bool> QuotedWords(std::string_view command_line);

// Whether a Windows pattern (* any run of characters, ? one character) matches a name,
// without regard to the case of ASCII letters, as Windows compares names.
bool MatchesWildcards(std::string_view pattern, std::string_view name);

}  // namespace pc
