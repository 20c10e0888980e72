// A model as a value: the look-up of its spellings (keywords and abbreviations in buckets of
// their first two characters), and how a program of a size fits its memory.
#include "basic/machine.hpp"

#include <algorithm>
#include <vector>

#include "base/bytes.hpp"
#include "common/shown_text.hpp"

namespace pc::basic {
namespace {

// Every spelling has 2 to 8 characters, the first a letter, the second a letter, "." or "$":
// a look-up compares a few packed words, never a text.
constexpr size_t kLongestSpelling = 8;
constexpr size_t kSecondClasses = 28;  // A-Z, ".", "$"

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
  for (size_t i = 0; i < length; ++i)
    packed |= static_cast<uint64_t>(static_cast<uint8_t>(UpperAscii(text[i]))) << (8 * i);
  return packed;
}

// The bucket of a spelling's first two characters (upper case), or none.
std::optional<size_t> BucketOf(char first, char second) {
  const int second_class = SecondClass(second);
  if (first < 'A' || first > 'Z' || second_class < 0) return std::nullopt;
  return static_cast<size_t>(first - 'A') * kSecondClasses + static_cast<size_t>(second_class);
}

// "16 KB", "CE-201M": a card as the texts name it (by its name where the facts give one).
std::string CardLabel(const RamCard& card) {
  return card.name.empty() ? std::to_string(card.kilobytes) + " KB" : std::string(card.name);
}

// "a 16 KB card", "an 8 KB card": the article as the label is spoken.
std::string WithArticle(const std::string& label) {
  const bool vowel = label[0] == '8' || label.rfind("11 ", 0) == 0 || label.rfind("18 ", 0) == 0;
  return (vowel ? "an " : "a ") + label;
}
std::string CardOf(int kilobytes) {
  return WithArticle(CardLabel({kilobytes, std::nullopt})) + " card";
}

// "what a CE-201M or CE-202M card leaves is not known".
std::string UnknownCards(const std::vector<const RamCard*>& cards) {
  std::string labels;
  for (size_t i = 0; i < cards.size(); ++i)
    labels += (i == 0 ? "" : i + 1 == cards.size() ? " or " : ", ") + CardLabel(*cards[i]);
  return "what " + WithArticle(labels) + " card leaves is not known";
}

}  // namespace

struct Machine::Lookup {
  struct Candidate {
    uint64_t packed;  // its characters, the first in the lowest byte
    size_t length;
    const Keyword* keyword;
  };
  // The longest first in each bucket.
  std::vector<std::vector<Candidate>> buckets =
      std::vector<std::vector<Candidate>>(26 * kSecondClasses);
};

Machine::Machine(const MachineFacts& facts) : facts_(facts), lookup_(std::make_unique<Lookup>()) {
  auto add = [&](std::string_view text, const Keyword* keyword) {
    if (text.size() < 2 || text.size() > kLongestSpelling) return;
    if (std::optional<size_t> bucket = BucketOf(text[0], text[1]))
      lookup_->buckets[*bucket].push_back({Packed(text), text.size(), keyword});
  };
  for (const Keyword& keyword : facts.keywords) add(keyword.text, &keyword);
  for (const Abbreviation& abbreviation : facts.abbreviations)
    if (const Keyword* keyword = KeywordNamed(abbreviation.keyword))
      add(abbreviation.text, keyword);
  for (auto& bucket : lookup_->buckets)
    std::stable_sort(bucket.begin(), bucket.end(),
                     [](const auto& a, const auto& b) { return a.length > b.length; });
  if (facts.ported_from)
    for (const Keyword& keyword : facts.ported_from->Keywords())
      lacks_[keyword.code] = KeywordNamed(keyword.text) == nullptr;
}

Machine::~Machine() = default;

std::string_view Machine::ModelName() const {
  std::string_view name = facts_.name;
  return name.substr(0, 3) == "PC-" ? name.substr(3) : name;
}

std::string Machine::SpeedsText() const {
  std::string text;
  for (size_t i = 0; i < facts_.speeds.size(); ++i)
    text += (i == 0                          ? ""
             : i + 1 == facts_.speeds.size() ? " or "
                                             : ", ") +
            std::to_string(facts_.speeds[i]);
  return text;
}

const Keyword* Machine::KeywordNamed(std::string_view text) const {
  for (const Keyword& keyword : facts_.keywords)
    if (keyword.text == text) return &keyword;
  return nullptr;
}

const Keyword* Machine::LongestKeywordAt(std::string_view text, size_t* length) const {
  if (text.size() < 2) return nullptr;  // every spelling has two characters at least
  const std::optional<size_t> bucket = BucketOf(UpperAscii(text[0]), UpperAscii(text[1]));
  if (!bucket) return nullptr;
  const uint64_t packed = Packed(text);
  for (const Lookup::Candidate& candidate : lookup_->buckets[*bucket]) {
    if (candidate.length > text.size()) continue;
    const uint64_t mask =
        candidate.length >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * candidate.length)) - 1;
    if ((packed & mask) == candidate.packed) {
      *length = candidate.length;
      return candidate.keyword;
    }
  }
  return nullptr;
}

std::string MemoryFit(const Machine& machine, int64_t program_bytes) {
  const ProgramMemory& memory = machine.Memory();
  // Figures that are not confirmed for the model: the texts name it and say so.
  const std::string of = memory.confirmed ? "" : " of " + machine.TheName();
  const std::string in = memory.confirmed ? "" : " in " + machine.TheName();
  const std::string hedge = memory.confirmed ? "" : "; not confirmed";
  // What the memory built in says, before the cards.
  std::string built_in;
  if (memory.built_in && memory.built_in_bytes) {
    if (program_bytes <= *memory.built_in_bytes)
      return "fits " + machine.TheName() + " without a card (" +
             Counted(*memory.built_in_bytes - program_bytes, "byte") + " left for variables" +
             hedge + ")";
    built_in = "more than " + machine.TheName() + " holds without a card (" +
               Counted(*memory.built_in_bytes, "byte") + hedge + ")";
  }
  auto after_built_in = [&](const std::string& text) {
    return built_in.empty() ? text : built_in + "; " + text;
  };
  // The smallest card whose figure is known and holds it; the cards of unknown figure before
  // it are said too, since they may hold it as well.
  std::vector<const RamCard*> unknown;
  for (size_t i = 0; i < memory.cards.size(); ++i) {
    const RamCard& card = memory.cards[i];
    if (!card.program_bytes) {
      unknown.push_back(&card);
      continue;
    }
    if (program_bytes > *card.program_bytes) continue;
    const std::string left = Counted(*card.program_bytes - program_bytes, "byte");
    std::string fit = i == 0 && !memory.built_in
                          ? "fits every card" + of + " (" + std::to_string(card.kilobytes) +
                                " KB card: " + left + " left" + hedge + ")"
                          : "needs " + CardOf(card.kilobytes) + in + " (" + left +
                                " left for variables" + hedge + ")";
    if (!unknown.empty()) fit += "; " + UnknownCards(unknown);
    return after_built_in(fit);
  }
  if (!unknown.empty()) return after_built_in(UnknownCards(unknown));
  if (memory.cards.empty()) return built_in;  // empty where nothing is known
  const RamCard& largest = memory.cards.back();
  return after_built_in("more than " + CardOf(largest.kilobytes) + of + " holds (" +
                        std::to_string(*largest.program_bytes) + " bytes" + hedge + ")");
}

std::string MemoryFitLine(const Machine& machine, const std::string& name, int64_t program_bytes,
                          int64_t without_remarks) {
  auto stored = [&](int64_t bytes) {
    const std::string fit = MemoryFit(machine, bytes);
    return "stored in " + Counted(bytes, "byte") + (fit.empty() ? "" : ": " + fit);
  };
  std::string line = ShownText(name) + ": " + stored(program_bytes);
  if (without_remarks >= 0 && without_remarks < program_bytes)
    line += "; without remarks " + stored(without_remarks) + " with remarks=drop";
  return line;
}

bool LargerThanEveryCard(const Machine& machine, int64_t program_bytes) {
  const ProgramMemory& memory = machine.Memory();
  if (memory.built_in && !memory.built_in_bytes) return false;
  int64_t most = memory.built_in ? *memory.built_in_bytes : -1;
  for (const RamCard& card : memory.cards) {
    if (!card.program_bytes) return false;  // a card may hold more than any said
    most = std::max(most, *card.program_bytes);
  }
  return most >= 0 && program_bytes > most;
}

}  // namespace pc::basic
