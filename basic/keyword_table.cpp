#include "basic/keyword_table.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace pc::basic {
namespace {

constexpr std::string_view kTable[kKeywordCount] = {
    " RUN ",      " NEW ",     " CONT ",     " PASS ",    " LIST ",   " LLIST ",  " CLOAD ",
    " MERGE ",    " LOAD ",    " RENUM ",    " DELETE ",  " FILES ",  " INIT ",   " CSAVE ",
    " OPEN ",     " CLOSE ",   " SAVE ",     " CONSOLE ", " RANDOM ", " DEGREE ", " RADIAN ",
    " GRAD ",     " BEEP ",    " WAIT ",     " GOTO ",    " TRON ",   " TROFF ",  " CLEAR ",
    " USING ",    " DIM ",     " CALL ",     " POKE ",    " GPRINT ", " PSET ",   " PRESET ",
    " BASIC ",    " TEXT ",    " WIDTH ",    " ERASE ",   " LFILES ", " KILL ",   " COPY ",
    " NAME ",     " SET ",     " LTEXT ",    " GRAPH ",   " LF ",     " CSIZE ",  " COLOR ",
    " CLS ",      " CURSOR ",  " TO ",       " STEP ",    " THEN ",   " ON ",     " IF ",
    " FOR ",      " LET ",     " REM ",      " END ",     " NEXT ",   " STOP ",   " READ ",
    " DATA ",     " PAUSE ",   " PRINT ",    " INPUT ",   " GOSUB ",  " AREAD ",  " LPRINT ",
    " RETURN ",   " RESTORE ", " CHAIN ",    " GCURSOR ", " LINE ",   " LLINE ",  " RLINE ",
    " GLCURSOR ", " SORGN ",   " CROTATE ",  " CIRCLE ",  " PAINT ",  " OUTPUT ", " APPEND ",
    " AS ",       " ARUN ",    " AUTOGOTO ", " MDF ",     " LN ",     " LOG ",    " EXP ",
    " SQR ",      " SIN ",     " COS ",      " TAN ",     " INT ",    " ABS ",    " SGN ",
    " DEG ",      " DMS ",     " ASN ",      " ACS ",     " ATN ",    " RND ",    " AND ",
    " OR ",       " NOT ",     " PEEK ",     " POINT ",   " PI ",     " MEM ",    " EOF ",
    " DSKF ",     " LOF ",     " LOC ",      " ASC ",     " VAL ",    " LEN ",    " OPEN$ ",
    " INKEY$ ",   " MID$ ",    " LEFT$ ",    " RIGHT$ ",  " CHR$ ",   " STR$ ",
};

// Every keyword, without its blanks, must fit the 8-byte key it is hashed as.
constexpr bool EveryKeywordFitsItsKey() {
  for (std::string_view entry : kTable)
    if (entry.size() < 3 || entry.size() - 2 > kLongestKeyword || kLongestKeyword > 8) return false;
  return true;
}
static_assert(EveryKeywordFitsItsKey(), "a keyword is longer than the packed key holds");
static_assert(kKeywordCount < std::numeric_limits<uint8_t>::max(),
              "the slot entry type cannot hold the table size");

// The keyword and its closing blank, the first 8 bytes of them, as a little-endian number.
constexpr uint64_t KeyOf(std::string_view entry) {
  return basic::PackedWord(entry.substr(1, std::min<size_t>(entry.size() - 1, 8)));
}

// The look-up compares one slot only: no two keywords may share one. A new table needs a new
// multiplier: try odd numbers until this holds.
constexpr bool NoTwoKeywordsShareASlot() {
  std::array<bool, size_t{1} << KeywordTable::kSlotBits> used{};
  for (std::string_view entry : kTable) {
    size_t slot = KeywordTable::SlotOf(KeyOf(entry));
    if (used[slot]) return false;
    used[slot] = true;
  }
  return true;
}
static_assert(NoTwoKeywordsShareASlot(), "two keywords share a hash slot");

}  // namespace

KeywordTable::KeywordTable() {
  std::memset(slot_entry_, kNone, sizeof slot_entry_);
  for (int k = 0; k < kKeywordCount; ++k) {
    entries_[k] = kTable[k];
    uint64_t key = KeyOf(kTable[k]);
    slot_entry_[SlotOf(key)] = static_cast<uint8_t>(k);
    entry_key_[k] = key;
    entry_size_[k] = static_cast<uint8_t>(kTable[k].size());
  }
  // No word starting with a letter has the key 0: kNone never matches.
  entry_key_[kNone] = 0;
}

const KeywordTable kKeywordTable;

}  // namespace pc::basic
