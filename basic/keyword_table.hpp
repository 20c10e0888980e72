#pragma once
// The 125 BASIC keywords the size scanner recognises, each stored with a blank before and
// after it, in the order that decides which of two chained keywords count.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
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
  int MatchAt(std::string_view text, size_t start) const {
    // An entry starts with a blank followed by an upper-case letter and ends at the next
    // blank, at most 8 characters later.
    if (start + 2 >= text.size() || text[start] != ' ' || text[start + 1] < 'A' ||
        text[start + 1] > 'Z')
      return -1;
    const char* word = text.data() + start + 1;
    size_t available = text.size() - start - 1;  // from the letter on
    size_t length = 0;
    uint64_t key = 0;
    if (available >= 9) {
      // Eight characters at once: the first blank among them ends the word.
      uint64_t chunk;
      std::memcpy(&chunk, word, 8);
      uint64_t blanks = chunk ^ 0x2020202020202020ull;
      blanks = (blanks - 0x0101010101010101ull) & ~blanks & 0x8080808080808080ull;
      length = blanks ? static_cast<size_t>(std::countr_zero(blanks)) / 8 : 8;
      if (length == 8 && word[8] != ' ') return -1;
      key = length == 8 ? chunk : chunk & ((1ull << (8 * length)) - 1);
    } else {
      while (length < available && word[length] != ' ') ++length;
      if (length == available || length > kLongestKeyword) return -1;
      std::memcpy(&key, word, length);
    }
    for (size_t slot = SlotOf(key);; slot = (slot + 1) % kSlots) {
      if (slot_index_[slot] < 0) return -1;
      // The length too: a word with NUL characters would otherwise look like a shorter one.
      if (slot_key_[slot] == key && slot_length_[slot] == length) return slot_index_[slot];
    }
  }

 private:
  // The keywords without their blanks, as little-endian numbers of up to 8 characters, in an
  // open-addressing table.
  static constexpr size_t kSlots = 256;
  static_assert(kKeywordCount < static_cast<int>(kSlots), "open addressing needs a free slot");
  static size_t SlotOf(uint64_t key) { return (key * 0x9E3779B97F4A7C15ull) >> 56; }
  std::array<std::string_view, kKeywordCount> entries_;
  uint64_t slot_key_[kSlots] = {};
  int8_t slot_index_[kSlots];
  uint8_t slot_length_[kSlots] = {};
};

// The table, built once before the program starts.
extern const KeywordTable kKeywordTable;
inline const KeywordTable& Keywords() {
  return kKeywordTable;
}

}  // namespace pc::kolvar
