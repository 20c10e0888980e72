#pragma once
// The 125 BASIC keywords the size scanner recognises, each stored with a blank before and
// after it, in the order that decides which of two chained keywords count.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "basic/byte_marks.hpp"

namespace pc::basic {

inline constexpr int kKeywordCount = 125;
inline constexpr size_t kLongestKeyword = 8;  // GLCURSOR and AUTOGOTO, blanks not counted

// How many of the eight bytes of chunk (little-endian) come before the first blank: 0 to 7,
// or 8 when none is a blank.
inline size_t BytesBeforeBlank(uint64_t chunk) {
  return static_cast<size_t>(std::countr_zero(basic::FirstMarkOfByte(chunk, ' '))) / 8;
}

class KeywordTable {
 public:
  static constexpr int kNone = kKeywordCount;  // what the look-ups give for no entry

  KeywordTable();

  // The entry as the table stores it, blanks included (" RUN ").
  std::string_view Entry(int index) const { return entries_[index]; }
  // Its length, blanks included; 0 for kNone.
  size_t EntrySize(int index) const { return entry_size_[index]; }

  // The entry whose keyword and closing blank, of 8 bytes at most, are packed into key
  // (little-endian, the bytes past them zero), or kNone; closed: the blank after the word is
  // there (a key of 8 letters cannot hold it). No branch: one slot of a hash in which no two
  // keywords meet, then one comparison.
  int Lookup(uint64_t key, bool closed = true) const {
    int k = slot_entry_[SlotOf(key)];
    // Arithmetic, not a condition: the compiler would make a branch of it, which the words of
    // a program make hard to predict.
    int found = (entry_key_[k] == key) & closed;
    return k ^ ((k ^ kNone) & (found - 1));
  }

  // The one entry that can stand at word - 1 (a blank, with a letter at word[0]) and end at
  // the next blank, and whether it does (found 1, else 0; the entry may then be kNone or any
  // other). For a loop that needs no kNone. Reads word[0] to word[8] whatever the word's
  // length: all nine bytes must be readable (what lies past the line's end never matches,
  // since no keyword holds a CR).
  struct Probe {
    int entry;
    int found;
  };
  Probe ProbeWord(const char* word) const {
    uint64_t chunk;
    std::memcpy(&chunk, word, 8);
    // The word and the first blank among the eight bytes; without one, all eight, and the
    // ninth byte must be a blank for a keyword of eight letters.
    uint64_t blanks = basic::FirstMarkOfByte(chunk, ' ');  // only the lowest mark counts
    uint64_t first_blank = blanks & (0 - blanks);
    uint64_t key = chunk & ((first_blank << 1) - 1);
    int k = slot_entry_[SlotOf(key)];
    return {k, (entry_key_[k] == key) & ((blanks != 0) | (word[8] == ' '))};
  }

  // The entry that stands at word - 1 and ends at the next blank, or kNone; reads as
  // ProbeWord does.
  int MatchWord(const char* word) const {
    Probe probe = ProbeWord(word);
    return probe.entry ^ ((probe.entry ^ kNone) & (probe.found - 1));
  }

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
    int k = kNone;
    if (available >= 9) {
      k = MatchWord(word);
    } else {
      size_t length = 0;
      while (length < available && word[length] != ' ') ++length;
      if (length == available || length >= kLongestKeyword) return -1;
      uint64_t key = 0;
      std::memcpy(&key, word, length + 1);  // with the closing blank
      k = Lookup(key);
    }
    return k == kNone ? -1 : k;
  }

  // The keywords with their closing blanks, as little-endian numbers of up to 8 characters,
  // hashed into 1024 slots by a multiplier under which no two of them share a slot.
  static constexpr size_t kSlotBits = 10;
  static constexpr uint64_t kHashMultiplier = 0xc94af3660cf54a31ull;
  static constexpr size_t SlotOf(uint64_t key) {
    return (key * kHashMultiplier) >> (64 - kSlotBits);
  }

 private:
  std::array<std::string_view, kKeywordCount> entries_;
  uint8_t slot_entry_[size_t{1} << kSlotBits];  // kNone in the free slots
  // One more entry, kNone's, that no word matches.
  uint64_t entry_key_[kKeywordCount + 1] = {};
  uint8_t entry_size_[kKeywordCount + 1] = {};
};

// The table, built once before the program starts.
extern const KeywordTable kKeywordTable;
inline const KeywordTable& Keywords() {
  return kKeywordTable;
}

}  // namespace pc::basic
