#include "basic/charset.hpp"
#include "base/bytes.hpp"

#include "basic/checks.hpp"
#include "basic/pc1360.hpp"

namespace pc::basic {
namespace {

// The placeholders with names of their own; [hh] stands for every code besides.
struct NamedPlaceholder {
  std::string_view spelling;
  uint8_t code;
};
constexpr NamedPlaceholder kNamed[] = {
    {"[Y]", 0x5C},   {"[SPADE]", 0xF5}, {"[HEART]", 0xF6}, {"[DIAMOND]", 0xF7}, {"[CLUB]", 0xF8},
    {"[FUL]", 0xF9}, {"[INS]", 0xFA},   {"[PI]", 0xFB},    {"[SQR]", 0xFC},
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower case is no spelling of PocketTools'
}

// [0D] and [1A] would end a line or the file in the middle: they are not translated.
bool EndsSomething(uint8_t code) {
  return code == 0x0D || code == 0x1A;
}

// A printable character needs no placeholder, so [41] is text, not A; but [5B] is what a
// received "[" that would read as a placeholder is written as, and stays one.
bool PrintableAsItself(uint8_t code) {
  return code >= 0x20 && code <= 0x7E && code != 0x5B;
}

bool Untranslated(uint8_t code) {
  return EndsSomething(code) || PrintableAsItself(code);
}

// Whether text could still grow into a placeholder that sending translates.
bool PlaceholderPrefix(std::string_view text) {
  for (const NamedPlaceholder& named : kNamed)
    if (named.spelling.starts_with(text)) return true;
  if (text.size() > 4 || text[0] != '[') return false;
  if (text.size() >= 2 && HexValue(text[1]) < 0) return false;
  if (text.size() >= 3 && HexValue(text[2]) < 0) return false;
  if (text.size() >= 3 &&
      Untranslated(static_cast<uint8_t>(HexValue(text[1]) * 16 + HexValue(text[2]))))
    return false;
  return text.size() < 4 || text[3] == ']';
}

}  // namespace

bool StartsWithPlaceholder(std::string_view text, uint8_t* code) {
  for (const NamedPlaceholder& named : kNamed) {
    if (text.starts_with(named.spelling)) {
      if (code) *code = named.code;
      return true;
    }
  }
  if (text.size() < 4 || text[0] != '[' || text[3] != ']') return false;
  int high = HexValue(text[1]), low = HexValue(text[2]);
  if (high < 0 || low < 0 || Untranslated(static_cast<uint8_t>(high * 16 + low))) return false;
  if (code) *code = static_cast<uint8_t>(high * 16 + low);
  return true;
}

Encoded EncodeNext(std::string_view text, bool at_file_start, Charset charset) {
  Encoded step;
  if (text.empty()) return step;
  if (charset == Charset::kNone) {
    step.consumed = 1;
    step.codes.push_back(text[0]);
    return step;
  }
  if (at_file_start && text.starts_with(kByteOrderMark)) {
    step.consumed = kByteOrderMark.size();  // no part of the program
    return step;
  }
  auto first = static_cast<uint8_t>(text[0]);
  if (first == '[') {
    uint8_t code = 0;
    if (StartsWithPlaceholder(text, &code)) {
      step.consumed = text.find(']') + 1;
      step.codes.push_back(static_cast<char>(code));
      return step;
    }
    int high = text.size() >= 4 && text[3] == ']' ? HexValue(text[1]) : -1;
    int low = high >= 0 ? HexValue(text[2]) : -1;
    if (low >= 0) {  // [hh] that is no placeholder: its four characters, with the reason
      auto spelled = static_cast<uint8_t>(high * 16 + low);
      step.consumed = 4;
      step.codes.assign(text.substr(0, 4));
      step.note = std::string(text.substr(0, 4)) + " is sent as its four characters: " +
                  (EndsSomething(spelled) ? "it would end a line or the file"
                                          : "a printable character needs no placeholder");
      return step;
    }
  }
  if (first < 0x80) {
    step.consumed = 1;
    step.codes.push_back(text[0]);
    return step;
  }
  char32_t character = 0;
  size_t length = DecodeUtf8(text, 0, &character);
  if (length == 0) {
    step.consumed = 1;
    step.codes.push_back(text[0]);
    step.note = Shown(text.substr(0, 1)) + " is no UTF-8; sent as it is";
    return step;
  }
  step.consumed = length;
  if (std::optional<uint8_t> code = CodeOfCharacter(character)) {
    step.codes.push_back(static_cast<char>(*code));
  } else {
    step.codes.assign(text.substr(0, length));
    step.note = Shown(text.substr(0, length)) + " has no PC-1360 code; sent as its " +
                std::to_string(length) + " bytes";
  }
  return step;
}

void Decoder::Put(uint8_t code, std::string& out) {
  if (!held_.empty()) {
    held_.push_back(static_cast<char>(code));
    if (PlaceholderPrefix(held_)) {
      // A whole spelling would read back as one code: the "[" is written as its own code.
      if (StartsWithPlaceholder(held_) && held_.back() == ']') {
        out += "[5B]";
        out.append(held_, 1);
        held_.clear();
      }
      return;
    }
    ReleaseHeld(out);
    return;
  }
  if (charset_ == Charset::kNone) {
    out.push_back(static_cast<char>(code));
    return;
  }
  if (code == '[') {
    held_.assign(1, '[');
    return;
  }
  if (code == 0x0D || code == 0x0A || (code >= 0x20 && code < 0x7F && code != 0x5C)) {
    out.push_back(static_cast<char>(code));
    return;
  }
  if (charset_ == Charset::kUtf8) {
    if (std::optional<std::string_view> character = CharacterOfCode(code)) {
      out.append(*character);
      return;
    }
    out += PlaceholderOfCode(code);  // a code without a character has no name either
    return;
  }
  out += PlaceholderOfCode(code);
}

void Decoder::ReleaseHeld(std::string& out) {
  std::string rest = held_.substr(1);
  held_.clear();
  out.push_back('[');
  for (char c : rest) Put(static_cast<uint8_t>(c), out);
}

void Decoder::Finish(std::string& out) {
  // What followed may have begun another "[": released until nothing is held.
  while (!held_.empty()) ReleaseHeld(out);
}

}  // namespace pc::basic
