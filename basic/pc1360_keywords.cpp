/*
 * Finds which BASIC keyword a piece of text begins with, written in full or abbreviated, in upper
 * or lower case. Two constant tables are the source: one gives a keyword its code and mark, the
 * other ties a short form to a keyword by its spelling. The first look-up that needs it turns both
 * into one index, which later look-ups share and do not change. Index and text are packed into
 * integers by the same function, which is what makes them comparable.
 */
#include "basic/pc1360_keywords.hpp"

#include <algorithm>
#include <vector>

namespace pc::basic {
namespace {

// Codes rise from 0x10 to 0xF2 with gaps, such as 0x1A. The order of rows does not affect a
// look-up, but a spelling must be in upper case, begin with a letter and have a second character
// that SecondClass accepts.
constexpr Pc1360Keyword kKeywords[] = {
    {"RUN", 0x10, KeywordMark::kNumber},       {"NEW", 0x11, KeywordMark::kNone},
    {"CONT", 0x12, KeywordMark::kNone},        {"PASS", 0x13, KeywordMark::kNone},
    {"LIST", 0x14, KeywordMark::kNumber},      {"LLIST", 0x15, KeywordMark::kRangeList},
    {"CLOAD", 0x16, KeywordMark::kNone},       {"MERGE", 0x17, KeywordMark::kNone},
    {"LOAD", 0x18, KeywordMark::kNone},        {"RENUM", 0x19, KeywordMark::kOtherList},
    {"DELETE", 0x1B, KeywordMark::kRangeList}, {"FILES", 0x1C, KeywordMark::kNone},
    {"INIT", 0x1D, KeywordMark::kNone},        {"CONVERT", 0x1E, KeywordMark::kNone},
    {"CSAVE", 0x20, KeywordMark::kNone},       {"OPEN", 0x21, KeywordMark::kNone},
    {"CLOSE", 0x22, KeywordMark::kNone},       {"SAVE", 0x23, KeywordMark::kNone},
    {"CONSOLE", 0x24, KeywordMark::kNone},     {"RANDOM", 0x25, KeywordMark::kNone},
    {"DEGREE", 0x26, KeywordMark::kNone},      {"RADIAN", 0x27, KeywordMark::kNone},
    {"GRAD", 0x28, KeywordMark::kNone},        {"BEEP", 0x29, KeywordMark::kNone},
    {"WAIT", 0x2A, KeywordMark::kNone},        {"GOTO", 0x2B, KeywordMark::kNumber},
    {"TRON", 0x2C, KeywordMark::kNone},        {"TROFF", 0x2D, KeywordMark::kNone},
    {"CLEAR", 0x2E, KeywordMark::kNone},       {"USING", 0x2F, KeywordMark::kNone},
    {"DIM", 0x30, KeywordMark::kNone},         {"CALL", 0x31, KeywordMark::kNone},
    {"POKE", 0x32, KeywordMark::kNone},        {"GPRINT", 0x33, KeywordMark::kNone},
    {"PSET", 0x34, KeywordMark::kNone},        {"PRESET", 0x35, KeywordMark::kNone},
    {"BASIC", 0x36, KeywordMark::kNone},       {"TEXT", 0x37, KeywordMark::kNone},
    {"WIDTH", 0x38, KeywordMark::kNone},       {"ERASE", 0x3A, KeywordMark::kNone},
    {"LFILES", 0x3B, KeywordMark::kNone},      {"KILL", 0x3C, KeywordMark::kNone},
    {"COPY", 0x3D, KeywordMark::kNone},        {"NAME", 0x3E, KeywordMark::kNone},
    {"SET", 0x3F, KeywordMark::kNone},         {"LTEXT", 0x40, KeywordMark::kNone},
    {"GRAPH", 0x41, KeywordMark::kNone},       {"LF", 0x42, KeywordMark::kNone},
    {"CSIZE", 0x43, KeywordMark::kNone},       {"COLOR", 0x44, KeywordMark::kNone},
    {"DEFDBL", 0x46, KeywordMark::kNone},      {"DEFSNG", 0x47, KeywordMark::kNone},
    {"FIELD", 0x48, KeywordMark::kNone},       {"PUT", 0x49, KeywordMark::kNone},
    {"GET", 0x4A, KeywordMark::kNone},         {"LSET", 0x4B, KeywordMark::kNone},
    {"RSET", 0x4C, KeywordMark::kNone},        {"CLS", 0x50, KeywordMark::kNone},
    {"CURSOR", 0x51, KeywordMark::kNone},      {"TO", 0x52, KeywordMark::kNone},
    {"STEP", 0x53, KeywordMark::kNone},        {"THEN", 0x54, KeywordMark::kNumber},
    {"ON", 0x55, KeywordMark::kOnList},        {"IF", 0x56, KeywordMark::kNone},
    {"FOR", 0x57, KeywordMark::kNone},         {"LET", 0x58, KeywordMark::kNone},
    {"REM", 0x59, KeywordMark::kRemark},       {"END", 0x5A, KeywordMark::kNone},
    {"NEXT", 0x5B, KeywordMark::kNone},        {"STOP", 0x5C, KeywordMark::kNone},
    {"READ", 0x5D, KeywordMark::kNone},        {"DATA", 0x5E, KeywordMark::kNone},
    {"PAUSE", 0x5F, KeywordMark::kNone},       {"PRINT", 0x60, KeywordMark::kNone},
    {"INPUT", 0x61, KeywordMark::kNone},       {"GOSUB", 0x62, KeywordMark::kNumber},
    {"AREAD", 0x63, KeywordMark::kNone},       {"LPRINT", 0x64, KeywordMark::kNone},
    {"RETURN", 0x65, KeywordMark::kNone},      {"RESTORE", 0x66, KeywordMark::kNumber},
    {"CHAIN", 0x67, KeywordMark::kOtherList},  {"GCURSOR", 0x68, KeywordMark::kNone},
    {"LINE", 0x69, KeywordMark::kNone},        {"LLINE", 0x6A, KeywordMark::kNone},
    {"RLINE", 0x6B, KeywordMark::kNone},       {"GLCURSOR", 0x6C, KeywordMark::kNone},
    {"SORGN", 0x6D, KeywordMark::kNone},       {"CROTATE", 0x6E, KeywordMark::kNone},
    {"CIRCLE", 0x6F, KeywordMark::kNone},      {"PAINT", 0x70, KeywordMark::kNone},
    {"OUTPUT", 0x71, KeywordMark::kNone},      {"APPEND", 0x72, KeywordMark::kNone},
    {"AS", 0x73, KeywordMark::kNone},          {"ARUN", 0x74, KeywordMark::kNumber},
    {"AUTOGOTO", 0x75, KeywordMark::kNumber},  {"ERROR", 0x78, KeywordMark::kNone},
    {"MDF", 0x80, KeywordMark::kNone},         {"REC", 0x81, KeywordMark::kNone},
    {"POL", 0x82, KeywordMark::kNone},         {"ROT", 0x83, KeywordMark::kNone},
    {"DECI", 0x84, KeywordMark::kNone},        {"HEX", 0x85, KeywordMark::kNone},
    {"TEN", 0x86, KeywordMark::kNone},         {"RCP", 0x87, KeywordMark::kNone},
    {"SQU", 0x88, KeywordMark::kNone},         {"CUR", 0x89, KeywordMark::kNone},
    {"HSN", 0x8A, KeywordMark::kNone},         {"HCS", 0x8B, KeywordMark::kNone},
    {"HTN", 0x8C, KeywordMark::kNone},         {"AHS", 0x8D, KeywordMark::kNone},
    {"AHC", 0x8E, KeywordMark::kNone},         {"AHT", 0x8F, KeywordMark::kNone},
    {"FACT", 0x90, KeywordMark::kNone},        {"LN", 0x91, KeywordMark::kNone},
    {"LOG", 0x92, KeywordMark::kNone},         {"EXP", 0x93, KeywordMark::kNone},
    {"SQR", 0x94, KeywordMark::kNone},         {"SIN", 0x95, KeywordMark::kNone},
    {"COS", 0x96, KeywordMark::kNone},         {"TAN", 0x97, KeywordMark::kNone},
    {"INT", 0x98, KeywordMark::kNone},         {"ABS", 0x99, KeywordMark::kNone},
    {"SGN", 0x9A, KeywordMark::kNone},         {"DEG", 0x9B, KeywordMark::kNone},
    {"DMS", 0x9C, KeywordMark::kNone},         {"ASN", 0x9D, KeywordMark::kNone},
    {"ACS", 0x9E, KeywordMark::kNone},         {"ATN", 0x9F, KeywordMark::kNone},
    {"RND", 0xA0, KeywordMark::kNone},         {"AND", 0xA1, KeywordMark::kNone},
    {"OR", 0xA2, KeywordMark::kNone},          {"NOT", 0xA3, KeywordMark::kNone},
    {"PEEK", 0xA4, KeywordMark::kNone},        {"XOR", 0xA5, KeywordMark::kNone},
    {"POINT", 0xAD, KeywordMark::kNone},       {"PI", 0xAE, KeywordMark::kNone},
    {"MEM", 0xAF, KeywordMark::kNone},         {"EOF", 0xB0, KeywordMark::kNone},
    {"DSKF", 0xB1, KeywordMark::kNone},        {"LOF", 0xB2, KeywordMark::kNone},
    {"LOC", 0xB3, KeywordMark::kNone},         {"NCR", 0xB6, KeywordMark::kNone},
    {"NPR", 0xB7, KeywordMark::kNone},         {"CUB", 0xBF, KeywordMark::kNone},
    {"ERN", 0xC0, KeywordMark::kNone},         {"ERL", 0xC1, KeywordMark::kNone},
    {"ASC", 0xD0, KeywordMark::kNone},         {"VAL", 0xD1, KeywordMark::kNone},
    {"LEN", 0xD2, KeywordMark::kNone},         {"KLEN", 0xD3, KeywordMark::kNone},
    {"AKCNV$", 0xE0, KeywordMark::kNone},      {"KACNV$", 0xE1, KeywordMark::kNone},
    {"JIS$", 0xE2, KeywordMark::kNone},        {"OPEN$", 0xE8, KeywordMark::kNone},
    {"INKEY$", 0xE9, KeywordMark::kNone},      {"MID$", 0xEA, KeywordMark::kNone},
    {"LEFT$", 0xEB, KeywordMark::kNone},       {"RIGHT$", 0xEC, KeywordMark::kNone},
    {"KMID$", 0xED, KeywordMark::kNone},       {"KLEFT$", 0xEE, KeywordMark::kNone},
    {"KRIGHT$", 0xEF, KeywordMark::kNone},     {"CHR$", 0xF0, KeywordMark::kNone},
    {"STR$", 0xF1, KeywordMark::kNone},        {"HEX$", 0xF2, KeywordMark::kNone},
};
// Stops the build when a row is added or lost without this count being changed too.
static_assert(std::size(kKeywords) == 164);

// Several short forms may share a keyword, as B. and BE. both give BEEP. The second column must
// equal a keyword's text exactly: a row that matches none is left out of the index without an
// error.
constexpr Pc1360Abbreviation kAbbreviations[] = {
    {"AR.", "AREAD"},   {"AU.", "AUTOGOTO"}, {"B.", "BEEP"},      {"BE.", "BEEP"},
    {"CA.", "CALL"},    {"CH.", "CHR$"},     {"CHA.", "CHAIN"},   {"CI.", "CIRCLE"},
    {"CL.", "CLEAR"},   {"CLOS.", "CLOSE"},  {"COL.", "COLOR"},   {"CONS.", "CONSOLE"},
    {"COP.", "COPY"},   {"CR.", "CROTATE"},  {"CS.", "CSAVE"},    {"CSI.", "CSIZE"},
    {"CU.", "CURSOR"},  {"D.", "DIM"},       {"DA.", "DATA"},     {"DE.", "DEGREE"},
    {"DEF.", "DEFDBL"}, {"DEFS.", "DEFSNG"}, {"DS.", "DSKF"},     {"E.", "END"},
    {"F.", "FOR"},      {"ER.", "ERASE"},    {"ERR.", "ERROR"},   {"EO.", "EOF"},
    {"G.", "GOTO"},     {"GO.", "GOTO"},     {"GC.", "GCURSOR"},  {"GL.", "GLCURSOR"},
    {"GOS.", "GOSUB"},  {"GP.", "GPRINT"},   {"GR.", "GRAD"},     {"GRAP.", "GRAPH"},
    {"H.", "HEX"},      {"I.", "INPUT"},     {"IN.", "INPUT"},    {"INI.", "INIT"},
    {"K.", "KILL"},     {"INK.", "INKEY$"},  {"LE.", "LET"},      {"LEF.", "LEFT$"},
    {"LF.", "LFILES"},  {"LLIN.", "LLINE"},  {"LIN.", "LINE"},    {"LP.", "LPRINT"},
    {"LS.", "LSET"},    {"LT.", "LTEXT"},    {"M.", "MEM"},       {"MD.", "MDF"},
    {"MER.", "MERGE"},  {"MI.", "MID$"},     {"N.", "NEXT"},      {"NE.", "NEXT"},
    {"NA.", "NAME"},    {"O.", "ON"},        {"OP.", "OPEN"},     {"P.", "PRINT"},
    {"PR.", "PRINT"},   {"PAU.", "PAUSE"},   {"PAI.", "PAINT"},   {"PE.", "PEEK"},
    {"PRE.", "PRESET"}, {"PS.", "PSET"},     {"RA.", "RANDOM"},   {"RAD.", "RADIAN"},
    {"RE.", "RETURN"},  {"REA.", "READ"},    {"RES.", "RESTORE"}, {"RI.", "RIGHT$"},
    {"RL.", "RLINE"},   {"RN.", "RND"},      {"RS.", "RSET"},     {"S.", "STOP"},
    {"ST.", "STOP"},    {"SE.", "SET"},      {"SO.", "SORGN"},    {"STR.", "STR$"},
    {"STE.", "STEP"},   {"T.", "THEN"},      {"TH.", "THEN"},     {"TR.", "TRON"},
    {"TROF.", "TROFF"}, {"U.", "USING"},     {"US.", "USING"},    {"V.", "VAL"},
    {"W.", "WAIT"},     {"WA.", "WAIT"},
};
static_assert(std::size(kAbbreviations) == 90);

// Every spelling the machine takes (keywords and abbreviations; each of 2 to 8 characters),
// in buckets by its first two characters, the longest first in each: a look-up compares a
// few packed words, never a text.
constexpr size_t kLongestSpelling = 8;  // AUTOGOTO, GLCURSOR
// A spelling with another kind of second character, such as a digit, would need a class both here
// and in SecondClass.
constexpr size_t kSecondClasses = 28;   // A-Z, ".", "$"

// One spelling, ready to compare. An abbreviation has its own entry that points to the full word's
// row: G. has length 2 and the keyword GOTO.
struct Candidate {
  uint64_t packed;  // its characters, the first in the lowest byte
  size_t length;
  const Pc1360Keyword* keyword;
};

// Changes only a to z, whatever the locale; bytes from 0x80 up pass through as they are.
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Expects a character already in upper case: a lower-case letter gives -1. The result becomes part
// of an index, so a caller with unchecked text must test for -1 first.
int SecondClass(char upper) {
  if (upper >= 'A' && upper <= 'Z') return upper - 'A';
  if (upper == '.') return 26;
  if (upper == '$') return 27;
  return -1;
}

// Up to eight characters of text in upper case, the first in the lowest byte.
uint64_t Packed(std::string_view text) {
  uint64_t packed = 0;
  const size_t length = std::min(text.size(), kLongestSpelling);
  // The cast to uint8_t keeps a byte from 0x80 up from spreading its sign over the higher bytes
  // where char is signed. Places past the end of a short text stay zero. "go" gives 0x4F47: G is
  // 0x47 in the lowest byte, O is 0x4F shifted by 8.
  for (size_t i = 0; i < length; ++i)
    packed |= static_cast<uint64_t>(static_cast<uint8_t>(Upper(text[i]))) << (8 * i);
  return packed;
}

using Buckets = std::vector<std::vector<Candidate>>;

// Built on the first call and once only, even if several threads arrive together. The stored
// pointers lead into the constant keyword table, so they stay valid for the whole run.
const Buckets& SpellingBuckets() {
  static const Buckets buckets = [] {
    Buckets all(26 * kSecondClasses);
    auto add = [&](std::string_view text, const Pc1360Keyword* keyword) {
      // GOTO goes to bucket 6 * 28 + 14 = 182 and G. to 6 * 28 + 26 = 194. LongestKeywordAt must
      // use the same formula, or it would search the wrong bucket.
      size_t bucket = static_cast<size_t>(text[0] - 'A') * kSecondClasses +
                      static_cast<size_t>(SecondClass(text[1]));
      all[bucket].push_back({Packed(text), text.size(), keyword});
    };
    for (const Pc1360Keyword& keyword : kKeywords) add(keyword.text, &keyword);
    // Scans the whole keyword table for each abbreviation, a cost paid only while the index is
    // built.
    for (const Pc1360Abbreviation& abbreviation : kAbbreviations)
      for (const Pc1360Keyword& keyword : kKeywords)
        if (keyword.text == abbreviation.keyword) add(abbreviation.text, &keyword);
    // This order lets a look-up stop at its first match: OPEN$ (0xE8) must be tried before OPEN
    // (0x21), or its $ would be left over. Spellings of equal length need no order among
    // themselves, since they differ and at most one can match.
    for (std::vector<Candidate>& bucket : all)
      std::sort(bucket.begin(), bucket.end(),
                [](const Candidate& a, const Candidate& b) { return a.length > b.length; });
    return all;
  }();
  return buckets;
}

}  // namespace

// The span refers to the constant table itself, so it stays valid for the whole run.
std::span<const Pc1360Keyword> Pc1360Keywords() {
  return kKeywords;
}

std::span<const Pc1360Abbreviation> Pc1360Abbreviations() {
  return kAbbreviations;
}

// Examines only the start of text and asks nothing of what follows the match: TOTAL gives TO with
// length 2. The length is that of the spelling found, not of the full keyword, so P.1 gives PRINT
// and 2. It is written only on a match; with nullptr it keeps its old value.
const Pc1360Keyword* LongestKeywordAt(std::string_view text, size_t* length) {
  if (text.size() < 2) return nullptr;  // every spelling has two characters at least
  const char first = Upper(text[0]);
  const int second = SecondClass(Upper(text[1]));
  // Must come before the index is computed: a digit or a sign here would lead to a wrong bucket or
  // outside them all.
  if (first < 'A' || first > 'Z' || second < 0) return nullptr;
  const uint64_t packed = Packed(text);
  const std::vector<Candidate>& bucket =
      SpellingBuckets()[static_cast<size_t>(first - 'A') * kSecondClasses +
                        static_cast<size_t>(second)];
  // For "goto10" the bucket holds GOSUB, then GOTO and GOS., then GO.; GOSUB fails and GOTO
  // matches with length 4.
  for (const Candidate& candidate : bucket) {
    // Goes on rather than stops, because the shorter spellings come later: with only OPEN left in
    // the text, OPEN$ is passed over and OPEN still matches.
    if (candidate.length > text.size()) continue;
    // Keeps as many low bytes as the spelling has characters: 3 give 0xFFFFFF. Eight is handled
    // apart because shifting a 64-bit value by 64 bits is undefined.
    const uint64_t mask =
        candidate.length >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * candidate.length)) - 1;
    if ((packed & mask) == candidate.packed) {
      *length = candidate.length;
      return candidate.keyword;
    }
  }
  // Reached when the first two characters are possible but no spelling fits, as for GOLD.
  return nullptr;
}

}  // namespace pc::basic
