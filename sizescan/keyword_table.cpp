/*
 * Recognises a BASIC keyword that stands between blanks at a given place in a program line. The
 * constructor files each table index under the keyword's first letter and length; MatchAt works
 * out the same two values from the text, so it compares only the few entries of one bucket.
 * Keywords() hands out one shared table, which is only read once built.
 */
#include "sizescan/keyword_table.hpp"

#include <cstdlib>
#include <cstring>

namespace pc::kolvar {
namespace {

// An entry's position is its rank, since MeasureLine lets only a higher index chain on over a
// shared blank: in " THEN PRINT " both count (53, then 65), in " THEN GOTO " only THEN does (GOTO
// is 24). Reordering changes measured sizes.
constexpr std::string_view kTable[kKeywordCount] = {
    " RUN ",     " NEW ",     " CONT ",   " PASS ",     " LIST ",    " LLIST ",   " CLOAD ",
    " MERGE ",   " LOAD ",    " RENUM ",  " DELETE ",   " FILES ",   " INIT ",    " CSAVE ",
    " OPEN ",    " CLOSE ",   " SAVE ",   " CONSOLE ",  " RANDOM ",  " DEGREE ",  " RADIAN ",
    " GRAD ",    " BEEP ",    " WAIT ",   " GOTO ",     " TRON ",    " TROFF ",   " CLEAR ",
    " USING ",   " DIM ",     " CALL ",   " POKE ",     " GPRINT ",  " PSET ",    " PRESET ",
    " BASIC ",   " TEXT ",    " WIDTH ",  " ERASE ",    " LFILES ",  " KILL ",    " COPY ",
    " NAME ",    " SET ",     " LTEXT ",  " GRAPH ",    " LF ",      " CSIZE ",   " COLOR ",
    " CLS ",     " CURSOR ",  " TO ",     " STEP ",     " THEN ",    " ON ",      " IF ",
    " FOR ",     " LET ",     " REM ",    " END ",      " NEXT ",    " STOP ",    " READ ",
    " DATA ",    " PAUSE ",   " PRINT ",  " INPUT ",    " GOSUB ",   " AREAD ",   " LPRINT ",
    " RETURN ",  " RESTORE ", " CHAIN ",  " GCURSOR ",  " LINE ",    " LLINE ",   " RLINE ",
    " GLCURSOR ", " SORGN ",  " CROTATE ", " CIRCLE ",  " PAINT ",   " OUTPUT ",  " APPEND ",
    " AS ",      " ARUN ",    " AUTOGOTO ", " MDF ",    " LN ",      " LOG ",     " EXP ",
    " SQR ",     " SIN ",     " COS ",    " TAN ",      " INT ",     " ABS ",     " SGN ",
    " DEG ",     " DMS ",     " ASN ",    " ACS ",      " ATN ",     " RND ",     " AND ",
    " OR ",      " NOT ",     " PEEK ",   " POINT ",    " PI ",      " MEM ",     " EOF ",
    " DSKF ",    " LOF ",     " LOC ",    " ASC ",      " VAL ",     " LEN ",     " OPEN$ ",
    " INKEY$ ",  " MID$ ",    " LEFT$ ",  " RIGHT$ ",   " CHR$ ",    " STR$ ",
};

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

KeywordTable::KeywordTable() {
  std::memset(buckets_, -1, sizeof buckets_);
  for (int k = 0; k < kKeywordCount; ++k) {
    entries_[k] = kTable[k];
    size_t word = kTable[k].size() - 2;
    int letter = kTable[k][1] - 'A';
    uint8_t& size = bucket_sizes_[letter][word];
    // The bucket for C and five letters already holds seven entries (CLOAD to CHAIN), one short of
    // full.
    if (size == kBucketDepth) std::abort();  // the table above is fixed; this cannot happen
    buckets_[letter][word][size++] = static_cast<int8_t>(k);
  }
}

int KeywordTable::MatchAt(std::string_view text, size_t start) const {
  // An entry starts with a blank followed by an upper-case letter and ends at the next blank.
  if (start + 2 >= text.size() || text[start] != ' ' || !IsUpper(text[start + 1])) return -1;
  // An eight-letter word has its closing blank at start + 9, exactly this limit, so the loop can
  // stop on it and word never exceeds the bucket array's last index.
  size_t limit = std::min(text.size(), start + 1 + kLongestKeyword);
  size_t end = start + 2;
  while (end < limit && text[end] != ' ') ++end;
  if (end >= text.size() || text[end] != ' ') return -1;
  size_t word = end - start - 1;
  int letter = text[start + 1] - 'A';
  for (int i = 0; i < bucket_sizes_[letter][word]; ++i) {
    int k = buckets_[letter][word][i];
    // The bucket fixes first letter and length, so for GOTO only "OTO" is compared.
    if (std::memcmp(entries_[k].data() + 2, text.data() + start + 2, word - 1) == 0) return k;
  }
  return -1;
}

const KeywordTable& Keywords() {
  // Built on the first call; the language makes other threads calling meanwhile wait until it is
  // complete.
  static const KeywordTable table;
  return table;
}

}  // namespace pc::kolvar
