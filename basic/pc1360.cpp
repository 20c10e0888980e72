// The PC-1360 as the project's notes on it give it: its keywords with their codes and roles
// (0xFE and the code, two bytes each), its 90 abbreviations, a jump target compiled into 0x1F
// and two bytes, the limits of a line, the RAM cards and the bytes each leaves for a program
// (Lehmayr's figures), and its characters (PocketTools' and PockEmul's mapping). The models
// that store a program as it does (the community tokenizer makes the same bytes for each) are
// its table under their own names, with what is known of their memory.
#include "basic/pc1360.hpp"

#include <iterator>

namespace pc::basic {
namespace {

constexpr Keyword kKeywords[] = {
    {"RUN", 0x10, KeywordRole::kTarget},
    {"NEW", 0x11},
    {"CONT", 0x12},
    {"PASS", 0x13},
    {"LIST", 0x14, KeywordRole::kTarget},
    {"LLIST", 0x15, KeywordRole::kRange},
    {"CLOAD", 0x16},
    {"MERGE", 0x17},
    {"LOAD", 0x18},
    {"RENUM", 0x19, KeywordRole::kOtherNumbers},
    {"DELETE", 0x1B, KeywordRole::kRange},
    {"FILES", 0x1C},
    {"INIT", 0x1D},
    {"CONVERT", 0x1E},
    {"CSAVE", 0x20},
    {"OPEN", 0x21},
    {"CLOSE", 0x22},
    {"SAVE", 0x23},
    {"CONSOLE", 0x24},
    {"RANDOM", 0x25},
    {"DEGREE", 0x26},
    {"RADIAN", 0x27},
    {"GRAD", 0x28},
    {"BEEP", 0x29},
    {"WAIT", 0x2A},
    {"GOTO", 0x2B, KeywordRole::kTarget, true},
    {"TRON", 0x2C},
    {"TROFF", 0x2D},
    {"CLEAR", 0x2E},
    {"USING", 0x2F},
    {"DIM", 0x30},
    {"CALL", 0x31},
    {"POKE", 0x32},
    {"GPRINT", 0x33},
    {"PSET", 0x34},
    {"PRESET", 0x35},
    {"BASIC", 0x36},
    {"TEXT", 0x37},
    {"WIDTH", 0x38},
    {"ERASE", 0x3A},
    {"LFILES", 0x3B},
    {"KILL", 0x3C},
    {"COPY", 0x3D},
    {"NAME", 0x3E},
    {"SET", 0x3F},
    {"LTEXT", 0x40},
    {"GRAPH", 0x41},
    {"LF", 0x42},
    {"CSIZE", 0x43},
    {"COLOR", 0x44},
    {"DEFDBL", 0x46},
    {"DEFSNG", 0x47},
    {"FIELD", 0x48},
    {"PUT", 0x49},
    {"GET", 0x4A},
    {"LSET", 0x4B},
    {"RSET", 0x4C},
    {"CLS", 0x50},
    {"CURSOR", 0x51},
    {"TO", 0x52},
    {"STEP", 0x53},
    {"THEN", 0x54, KeywordRole::kTarget, false, true},
    {"ON", 0x55, KeywordRole::kOnList},
    {"IF", 0x56},
    {"FOR", 0x57},
    {"LET", 0x58},
    {"REM", 0x59, KeywordRole::kRemark},
    {"END", 0x5A},
    {"NEXT", 0x5B},
    {"STOP", 0x5C},
    {"READ", 0x5D},
    {"DATA", 0x5E},
    {"PAUSE", 0x5F},
    {"PRINT", 0x60},
    {"INPUT", 0x61},
    {"GOSUB", 0x62, KeywordRole::kTarget, true},
    {"AREAD", 0x63},
    {"LPRINT", 0x64},
    {"RETURN", 0x65},
    {"RESTORE", 0x66, KeywordRole::kTarget},
    {"CHAIN", 0x67, KeywordRole::kOtherNumbers},
    {"GCURSOR", 0x68},
    {"LINE", 0x69},
    {"LLINE", 0x6A},
    {"RLINE", 0x6B},
    {"GLCURSOR", 0x6C},
    {"SORGN", 0x6D},
    {"CROTATE", 0x6E},
    {"CIRCLE", 0x6F},
    {"PAINT", 0x70},
    {"OUTPUT", 0x71},
    {"APPEND", 0x72},
    {"AS", 0x73},
    {"ARUN", 0x74, KeywordRole::kTarget},
    {"AUTOGOTO", 0x75, KeywordRole::kTarget},
    {"ERROR", 0x78},
    {"MDF", 0x80},
    {"REC", 0x81},
    {"POL", 0x82},
    {"ROT", 0x83},
    {"DECI", 0x84},
    {"HEX", 0x85},
    {"TEN", 0x86},
    {"RCP", 0x87},
    {"SQU", 0x88},
    {"CUR", 0x89},
    {"HSN", 0x8A},
    {"HCS", 0x8B},
    {"HTN", 0x8C},
    {"AHS", 0x8D},
    {"AHC", 0x8E},
    {"AHT", 0x8F},
    {"FACT", 0x90},
    {"LN", 0x91},
    {"LOG", 0x92},
    {"EXP", 0x93},
    {"SQR", 0x94},
    {"SIN", 0x95},
    {"COS", 0x96},
    {"TAN", 0x97},
    {"INT", 0x98},
    {"ABS", 0x99},
    {"SGN", 0x9A},
    {"DEG", 0x9B},
    {"DMS", 0x9C},
    {"ASN", 0x9D},
    {"ACS", 0x9E},
    {"ATN", 0x9F},
    {"RND", 0xA0},
    {"AND", 0xA1},
    {"OR", 0xA2},
    {"NOT", 0xA3},
    {"PEEK", 0xA4},
    {"XOR", 0xA5},
    {"POINT", 0xAD},
    {"PI", 0xAE},
    {"MEM", 0xAF},
    {"EOF", 0xB0},
    {"DSKF", 0xB1},
    {"LOF", 0xB2},
    {"LOC", 0xB3},
    {"NCR", 0xB6},
    {"NPR", 0xB7},
    {"CUB", 0xBF},
    {"ERN", 0xC0},
    {"ERL", 0xC1},
    {"ASC", 0xD0},
    {"VAL", 0xD1},
    {"LEN", 0xD2},
    {"KLEN", 0xD3},
    {"AKCNV$", 0xE0},
    {"KACNV$", 0xE1},
    {"JIS$", 0xE2},
    {"OPEN$", 0xE8},
    {"INKEY$", 0xE9},
    {"MID$", 0xEA},
    {"LEFT$", 0xEB},
    {"RIGHT$", 0xEC},
    {"KMID$", 0xED},
    {"KLEFT$", 0xEE},
    {"KRIGHT$", 0xEF},
    {"CHR$", 0xF0},
    {"STR$", 0xF1},
    {"HEX$", 0xF2},
};
static_assert(std::size(kKeywords) == 164);

constexpr Abbreviation kAbbreviations[] = {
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

// Beyond ASCII, as the machine's font draws them.
constexpr Glyph kGlyphs[] = {
    {0x5C, U'\u00A5', "[Y]"},     {0xF1, U'\u5E74', ""},          {0xF2, U'\u6708', ""},
    {0xF3, U'\u65E5', ""},        {0xF4, U'\u5186', ""},          {0xF5, U'\u2660', "[SPADE]"},
    {0xF6, U'\u2665', "[HEART]"}, {0xF7, U'\u2666', "[DIAMOND]"}, {0xF8, U'\u2663', "[CLUB]"},
    {0xF9, U'\u25A0', "[FUL]"},   {0xFA, U'\u25A1', "[INS]"},     {0xFB, U'\u03C0', "[PI]"},
    {0xFC, U'\u221A', "[SQR]"},
};
// The font draws a capital pi for pi.
constexpr Glyph kAlike[] = {{0xFB, U'\u03A0', ""}};

// A RAM card in slot 1 and the bytes it leaves for the program and its variables (the card
// less 1,634 bytes for the system, A-Z and the reserve area).
constexpr RamCard kRamCards[] = {{2, 414}, {4, 2462}, {8, 6558}, {16, 14750}, {32, 31134}};

// The speeds its BASIC opens the serial port at (Lehmayr).
constexpr int kSpeeds[] = {300, 600, 1200};

// The facts every model of the PC-1360's family shares: its keywords, abbreviations and
// codes, its line limits and its characters. Its memory and speeds are the model's own.
MachineFacts FamilyFacts(std::string_view name) {
  static const CharacterTable characters(CharacterFacts{
      .glyphs = kGlyphs,
      .run_first = 0xA1,  // the half-width katakana
      .run_last = 0xDF,
      .run_start = U'\uFF61',
      .also = kAlike,
  });
  return MachineFacts{
      .name = name,
      .keywords = kKeywords,
      .abbreviations = kAbbreviations,
      .keyword_prefix = 0xFE,
      .target_prefix = 0x1F,
      .limits = {.highest_number = 65279, .body_bytes = 254, .edit_width = 80},
      .memory = {},  // not known, unless the model's own facts say
      .characters = &characters,
      .characters_known = true,
      .speeds = {},
      .ported_from = nullptr,  // its programs are its family's own
  };
}

}  // namespace

const Machine& Pc1360() {
  static const Machine machine([] {
    MachineFacts facts = FamilyFacts("PC-1360");
    facts.memory = {.built_in = false, .built_in_bytes = std::nullopt, .cards = kRamCards};
    facts.speeds = kSpeeds;
    return facts;
  }());
  return machine;
}

const Machine& Pc1475() {
  // Lehmayr's PC-1475 page gives the PC-1360's figures word for word: not confirmed.
  static const Machine machine([] {
    MachineFacts facts = FamilyFacts("PC-1475");
    facts.memory = {
        .built_in = false, .built_in_bytes = std::nullopt, .cards = kRamCards, .confirmed = false};
    return facts;
  }());
  return machine;
}

const Machine& Pc1470U() {
  static const Machine machine(FamilyFacts("PC-1470U"));
  return machine;
}

const Machine& Pc1360K() {
  static const Machine machine(FamilyFacts("PC-1360K"));
  return machine;
}

const Machine& Pc1365() {
  static const Machine machine(FamilyFacts("PC-1365"));
  return machine;
}

const Machine& Pc1365K() {
  static const Machine machine(FamilyFacts("PC-1365K"));
  return machine;
}

}  // namespace pc::basic
