#include "basic/keyword_table.hpp"

#include <cstring>
#include <limits>

namespace pc::kolvar {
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

// Every keyword, without its blanks, must fit the 8-byte key it is hashed as, and every index
// the signed byte of a slot.
constexpr bool EveryKeywordFitsItsKey() {
  for (std::string_view entry : kTable)
    if (entry.size() < 3 || entry.size() - 2 > kLongestKeyword || kLongestKeyword > 8) return false;
  return true;
}
static_assert(EveryKeywordFitsItsKey(), "a keyword is longer than the packed key holds");
static_assert(kKeywordCount <= std::numeric_limits<int8_t>::max(),
              "the slot index type cannot hold the table size");

}  // namespace

KeywordTable::KeywordTable() {
  std::memset(slot_index_, -1, sizeof slot_index_);
  for (int k = 0; k < kKeywordCount; ++k) {
    entries_[k] = kTable[k];
    std::string_view word = kTable[k].substr(1, kTable[k].size() - 2);
    uint64_t key = 0;
    std::memcpy(&key, word.data(), word.size());
    size_t slot = SlotOf(key);
    while (slot_index_[slot] >= 0) slot = (slot + 1) % kSlots;
    slot_key_[slot] = key;
    slot_index_[slot] = static_cast<int8_t>(k);
    slot_length_[slot] = static_cast<uint8_t>(word.size());
  }
}

const KeywordTable kKeywordTable;

}  // namespace pc::kolvar
