// The PC-1350 and the models that store a program as it does (the PC-2500, the PC-1450), as
// the project's notes on them give it: 111 keywords of one byte each (0x80 to 0xEE, the
// community tokenizer's list for the whole group), 64 abbreviations, jump targets kept as
// their digits, the PC-1360's line limits, and what is known of each model's memory. Their
// character codes are not known: the cable sends the PC-1360's. Their programs often come
// from a PC-1360, whose keywords they lack are worth a note.
#include "basic/pc1350.hpp"

#include <iterator>

#include "basic/pc1360.hpp"

namespace pc::basic {
namespace {

constexpr Keyword kKeywords[] = {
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
    {"ASC", 0xA4},
    {"VAL", 0xA5},
    {"LEN", 0xA6},
    {"PEEK", 0xA7},
    {"CHR$", 0xA8},
    {"STR$", 0xA9},
    {"MID$", 0xAA},
    {"LEFT$", 0xAB},
    {"RIGHT$", 0xAC},
    {"INKEY$", 0xAD},
    {"PI", 0xAE},
    {"MEM", 0xAF},
    {"RUN", 0xB0, KeywordRole::kTarget},
    {"NEW", 0xB1},
    {"CONT", 0xB2},
    {"PASS", 0xB3},
    {"LIST", 0xB4, KeywordRole::kTarget},
    {"LLIST", 0xB5, KeywordRole::kRange},
    {"CSAVE", 0xB6},
    {"CLOAD", 0xB7},
    {"MERGE", 0xB8},
    {"EQU#", 0xB9},
    {"MEM#", 0xBA},
    {"OPEN", 0xBB},
    {"CLOSE", 0xBC},
    {"SAVE", 0xBD},
    {"LOAD", 0xBE},
    {"CONSOLE", 0xBF},
    {"RANDOM", 0xC0},
    {"DEGREE", 0xC1},
    {"RADIAN", 0xC2},
    {"GRAD", 0xC3},
    {"BEEP", 0xC4},
    {"WAIT", 0xC5},
    {"GOTO", 0xC6, KeywordRole::kTarget, true},
    {"TRON", 0xC7},
    {"TROFF", 0xC8},
    {"CLEAR", 0xC9},
    {"USING", 0xCA},
    {"DIM", 0xCB},
    {"CALL", 0xCC},
    {"POKE", 0xCD},
    {"CLS", 0xCE},
    {"CURSOR", 0xCF},
    {"TO", 0xD0},
    {"STEP", 0xD1},
    {"THEN", 0xD2, KeywordRole::kTarget, false, true},
    {"ON", 0xD3, KeywordRole::kOnList},
    {"IF", 0xD4},
    {"FOR", 0xD5},
    {"LET", 0xD6},
    {"REM", 0xD7, KeywordRole::kRemark},
    {"END", 0xD8},
    {"NEXT", 0xD9},
    {"STOP", 0xDA},
    {"READ", 0xDB},
    {"DATA", 0xDC},
    {"PAUSE", 0xDD},
    {"PRINT", 0xDE},
    {"INPUT", 0xDF},
    {"GOSUB", 0xE0, KeywordRole::kTarget, true},
    {"AREAD", 0xE1},
    {"LPRINT", 0xE2},
    {"RETURN", 0xE3},
    {"RESTORE", 0xE4, KeywordRole::kTarget},
    {"CHAIN", 0xE5, KeywordRole::kOtherNumbers},
    {"GCURSOR", 0xE6},
    {"GPRINT", 0xE7},
    {"LINE", 0xE8},
    {"POINT", 0xE9},
    {"PSET", 0xEA},
    {"PRESET", 0xEB},
    {"BASIC", 0xEC},
    {"TEXT", 0xED},
    {"OPEN$", 0xEE},
};
static_assert(std::size(kKeywords) == 111);

constexpr Abbreviation kAbbreviations[] = {
    {"AR.", "AREAD"},     {"B.", "BEEP"},     {"BE.", "BEEP"},    {"CA.", "CALL"},
    {"CH.", "CHR$"},      {"CHA.", "CHAIN"},  {"CL.", "CLEAR"},   {"CLOS.", "CLOSE"},
    {"CONS.", "CONSOLE"}, {"CS.", "CSAVE"},   {"CU.", "CURSOR"},  {"D.", "DIM"},
    {"DA.", "DATA"},      {"DE.", "DEGREE"},  {"E.", "END"},      {"F.", "FOR"},
    {"G.", "GOTO"},       {"GO.", "GOTO"},    {"GC.", "GCURSOR"}, {"GOS.", "GOSUB"},
    {"GP.", "GPRINT"},    {"GR.", "GRAD"},    {"H.", "HEX"},      {"I.", "INPUT"},
    {"IN.", "INPUT"},     {"INK.", "INKEY$"}, {"LE.", "LET"},     {"LEF.", "LEFT$"},
    {"LIN.", "LINE"},     {"LP.", "LPRINT"},  {"M.", "MEM"},      {"MD.", "MDF"},
    {"MER.", "MERGE"},    {"MI.", "MID$"},    {"N.", "NEXT"},     {"NE.", "NEXT"},
    {"O.", "ON"},         {"OP.", "OPEN"},    {"P.", "PRINT"},    {"PR.", "PRINT"},
    {"PAU.", "PAUSE"},    {"PE.", "PEEK"},    {"PRE.", "PRESET"}, {"PS.", "PSET"},
    {"RA.", "RANDOM"},    {"RAD.", "RADIAN"}, {"RE.", "RETURN"},  {"REA.", "READ"},
    {"RES.", "RESTORE"},  {"RI.", "RIGHT$"},  {"RN.", "RND"},     {"S.", "STOP"},
    {"ST.", "STOP"},      {"STR.", "STR$"},   {"STE.", "STEP"},   {"T.", "THEN"},
    {"TH.", "THEN"},      {"TR.", "TRON"},    {"TROF.", "TROFF"}, {"U.", "USING"},
    {"US.", "USING"},     {"V.", "VAL"},      {"W.", "WAIT"},     {"WA.", "WAIT"},
};
static_assert(std::size(kAbbreviations) == 64);

// The PC-1350's cards; what each leaves for a program no source gives.
constexpr RamCard kPc1350Cards[] = {{8, std::nullopt, "CE-201M"}, {16, std::nullopt, "CE-202M"}};
// The PC-1450 holds a program only on its card.
constexpr RamCard kPc1450Cards[] = {{4, std::nullopt, "CE-211M"}};

// The facts every model of the group shares.
MachineFacts GroupFacts(std::string_view name) {
  return MachineFacts{
      .name = name,
      .keywords = kKeywords,
      .abbreviations = kAbbreviations,
      .keyword_prefix = std::nullopt,
      .target_prefix = std::nullopt,
      .limits = {.highest_number = 65279, .body_bytes = 254, .edit_width = 80},
      .memory = {},  // not known, unless the model's own facts say
      .characters = &Pc1360().Characters(),
      .characters_known = false,
      .speeds = {},  // not known
      .ported_from = &Pc1360(),
  };
}

}  // namespace

const Machine& Pc1350() {
  // 3,070 bytes for a program without a card, beside A-Z (Duensser).
  static const Machine machine([] {
    MachineFacts facts = GroupFacts("PC-1350");
    facts.memory = {.built_in = true, .built_in_bytes = 3070, .cards = kPc1350Cards};
    return facts;
  }());
  return machine;
}

const Machine& Pc2500() {
  static const Machine machine(GroupFacts("PC-2500"));
  return machine;
}

const Machine& Pc1450() {
  // A line of 16 characters on its display: the width its editor takes is not known.
  static const Machine machine([] {
    MachineFacts facts = GroupFacts("PC-1450");
    facts.limits.edit_width = std::nullopt;
    facts.memory = {.built_in = false, .built_in_bytes = std::nullopt, .cards = kPc1450Cards};
    return facts;
  }());
  return machine;
}

}  // namespace pc::basic
