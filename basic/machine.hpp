#pragma once
// A pocket computer model as one value: how it stores a program line (its keywords with their
// codes and roles, its abbreviations, the bytes of a keyword and of a jump target), what it
// takes (the highest line number, the bytes of a line's body, the width its editor shows), the
// memory it leaves for a program (built in, and on each card), the characters of its table,
// and the name the texts give it. Everything that reads a program line is given a Machine;
// none reads a table of its own. The models themselves are facts in their own files
// (basic/pc1360.cpp, basic/pc1350.cpp), and basic/models.hpp names them.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "basic/characters.hpp"

namespace pc::basic {

// What may follow a keyword in its statement.
enum class KeywordRole : uint8_t {
  kNone,
  kTarget,        // one line number, a jump target: GOTO 100, THEN 100, RESTORE 100
  kOnList,        // ON: the list of targets after its GOTO or GOSUB
  kRange,         // LLIST, DELETE: one line, or a range's first and last (either may be missing)
  kOtherNumbers,  // CHAIN, RENUM: numbers that name no line of this program
  kRemark,        // REM: the rest of the line, as it is
};

struct Keyword {
  std::string_view text;  // in upper case
  uint8_t code;           // what the machine stores for it (after its keyword prefix, if any)
  KeywordRole role = KeywordRole::kNone;
  // GOTO and GOSUB: after ON in the same statement they start ON's list of targets.
  bool takes_on_list = false;
  // THEN: a statement may stand where its target would.
  bool statement_may_follow = false;
};

struct Abbreviation {
  std::string_view text;     // ending in "."
  std::string_view keyword;  // the keyword it stands for
};

// The bytes a RAM card leaves for a program and its variables; none where no source gives
// the figure.
struct RamCard {
  int kilobytes;
  std::optional<int64_t> program_bytes;
  std::string_view name = {};  // "CE-201M": the texts name a card of unknown figure by it
};

// The memory a program may take: built in (without any card), and with each card.
struct ProgramMemory {
  bool built_in = false;                  // the machine holds a program without a card
  std::optional<int64_t> built_in_bytes;  // and how many bytes; none: not known
  std::span<const RamCard> cards;
  // False where the figures stand for this model in a source that reads as another's: the
  // texts then name the model and say "not confirmed".
  bool confirmed = true;
};

struct LineLimits {
  uint32_t highest_number = 0;  // line numbers 1 to this
  size_t body_bytes = 0;        // the longest body a line may have
  // Characters a line may have to be edited, its number included; none: not known.
  std::optional<size_t> edit_width;
};

class Machine;

// The facts of one model, as its file gives them.
struct MachineFacts {
  std::string_view name;  // "PC-1360": the texts say "the PC-1360"
  std::span<const Keyword> keywords;
  std::span<const Abbreviation> abbreviations;
  std::optional<uint8_t> keyword_prefix;  // 0xFE: a keyword is this byte and its code
  std::optional<uint8_t> target_prefix;   // 0x1F: a target is this byte and its number in two
  LineLimits limits;
  ProgramMemory memory;
  const CharacterTable* characters = nullptr;
  // False where no source gives the model's codes: characters is then the PC-1360's table,
  // which the cable sends with, and nothing says what a code is on this model.
  bool characters_known = true;
  std::span<const int> speeds;  // the baud rates its BASIC opens the serial port at; none known
  // The model whose programs come to this one (the PC-1360, for a model with other keywords):
  // a keyword of its that this model lacks is worth a note. None for its own family.
  const Machine* ported_from = nullptr;
};

class Machine {
 public:
  // Never blocks. Builds the look-up of the spellings (every keyword and abbreviation has 2 to
  // 8 characters, the first a letter, the second a letter, "." or "$").
  explicit Machine(const MachineFacts& facts);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Never blocks, changes nothing, for all below.
  std::string_view Name() const { return facts_.name; }
  // "the PC-1360", as the texts name it.
  std::string TheName() const { return "the " + std::string(facts_.name); }
  // "1360": the name as varnel.ini's model= gives it.
  std::string_view ModelName() const;
  std::span<const Keyword> Keywords() const { return facts_.keywords; }
  std::span<const Abbreviation> Abbreviations() const { return facts_.abbreviations; }
  // The keyword or abbreviation that is the longest start of text (compared in upper case),
  // with the length it takes in text; nullptr when none is.
  const Keyword* LongestKeywordAt(std::string_view text, size_t* length) const;
  // The keyword of that spelling (upper case), or nullptr.
  const Keyword* KeywordNamed(std::string_view text) const;
  std::optional<uint8_t> KeywordPrefix() const { return facts_.keyword_prefix; }
  std::optional<uint8_t> TargetPrefix() const { return facts_.target_prefix; }
  size_t KeywordBytes() const { return facts_.keyword_prefix ? 2 : 1; }
  // The bytes a jump target takes; 0 where targets stay digits.
  size_t TargetBytes() const { return facts_.target_prefix ? 3 : 0; }
  const LineLimits& Limits() const { return facts_.limits; }
  const ProgramMemory& Memory() const { return facts_.memory; }
  const CharacterTable& Characters() const { return *facts_.characters; }
  bool CharactersKnown() const { return facts_.characters_known; }
  std::span<const int> Speeds() const { return facts_.speeds; }
  const Machine* PortedFrom() const { return facts_.ported_from; }
  // Whether keyword, one of PortedFrom()'s, is no keyword of this model (by its spelling).
  bool Lacks(const Keyword& keyword) const { return lacks_[keyword.code]; }
  // "300, 600 or 1200": the speeds as a text says them.
  std::string SpeedsText() const;

 private:
  struct Lookup;
  MachineFacts facts_;
  std::unique_ptr<Lookup> lookup_;
  std::array<bool, 256> lacks_{};  // by the code of a keyword of PortedFrom()
};

// Never blocks. How a program that the machine stores in that many bytes fits: "needs a 16 KB
// card (7750 bytes left for variables)", "fits every card (2 KB card: 145 bytes left)", or
// "more than a 32 KB card holds (31134 bytes)"; for a model with memory built in "fits the
// PC-1350 without a card (725 bytes left for variables)"; empty where nothing is known.
std::string MemoryFit(const Machine& machine, int64_t program_bytes);
// Never blocks. The same as a line of its own: "NAME: stored in 7000 bytes: needs a 16 KB
// card (...)", or "NAME: stored in 7000 bytes" alone. With fewer bytes without remarks (-1:
// none said), what that would store and fit: "...; without remarks stored in 6300 bytes:
// needs an 8 KB card (...) with remarks=drop".
std::string MemoryFitLine(const Machine& machine, const std::string& name, int64_t program_bytes,
                          int64_t without_remarks = -1);
// Never blocks. Whether it is larger than the most that the machine's memory is known to hold.
bool LargerThanEveryCard(const Machine& machine, int64_t program_bytes);

}  // namespace pc::basic
