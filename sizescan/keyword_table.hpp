#pragma once
// The 125 BASIC keywords the size scanner recognises, each stored with a blank before and
// after it, in the order that decides which of two chained keywords count.
#include <array>
#include <cstdint>
#include <string_view>

namespace pc::kolvar {

inline constexpr int kKeywordCount = 125;
inline constexpr size_t kLongestKeyword = 8;  // GLCURSOR and AUTOGOTO, blanks not counted

class KeywordTable {
 public:
  KeywordTable();

  // The entry as the table stores it, blanks included (" RUN ").
  std::string_view Entry(int index) const { return entries_[index]; }

  // The index of the entry that stands in text at offset start (text[start] is its opening
  // blank), or -1. At most one entry can stand there: none is a prefix of another.
  int MatchAt(std::string_view text, size_t start) const;

 private:
  static constexpr int kBucketDepth = 8;
  std::array<std::string_view, kKeywordCount> entries_;
  // Entries by first letter and length of the keyword itself.
  int8_t buckets_[26][kLongestKeyword + 1][kBucketDepth];
  uint8_t bucket_sizes_[26][kLongestKeyword + 1] = {};
};

const KeywordTable& Keywords();

}  // namespace pc::kolvar
