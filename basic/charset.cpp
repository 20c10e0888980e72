#include "basic/charset.hpp"

#include "base/bytes.hpp"
#include "common/shown_text.hpp"

namespace pc::basic {
namespace {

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

}  // namespace

// Whether text could still grow into a placeholder that sending translates.
bool Decoder::PlaceholderPrefix(std::string_view text) const {
  for (const Glyph& glyph : characters_.Glyphs())
    if (!glyph.placeholder.empty() && glyph.placeholder.starts_with(text)) return true;
  if (text.size() > 4 || text[0] != '[') return false;
  if (text.size() >= 2 && HexValue(text[1]) < 0) return false;
  if (text.size() >= 3 && HexValue(text[2]) < 0) return false;
  if (text.size() >= 3 &&
      Untranslated(static_cast<uint8_t>(HexValue(text[1]) * 16 + HexValue(text[2]))))
    return false;
  return text.size() < 4 || text[3] == ']';
}

bool StartsWithPlaceholder(std::string_view text, const CharacterTable& characters, uint8_t* code) {
  for (const Glyph& glyph : characters.Glyphs()) {
    if (!glyph.placeholder.empty() && text.starts_with(glyph.placeholder)) {
      if (code) *code = glyph.code;
      return true;
    }
  }
  if (text.size() < 4 || text[0] != '[' || text[3] != ']') return false;
  int high = HexValue(text[1]), low = HexValue(text[2]);
  if (high < 0 || low < 0 || Untranslated(static_cast<uint8_t>(high * 16 + low))) return false;
  if (code) *code = static_cast<uint8_t>(high * 16 + low);
  return true;
}

Encoded EncodeNext(std::string_view text, bool at_file_start, Charset charset,
                   const Machine& machine) {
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
    if (StartsWithPlaceholder(text, machine.Characters(), &code)) {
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
    step.note = ShownBytes(text.substr(0, 1)) + " is no UTF-8; sent as it is";
    return step;
  }
  step.consumed = length;
  if (std::optional<uint8_t> code = machine.Characters().CodeOfCharacter(character)) {
    step.codes.push_back(static_cast<char>(*code));
  } else {
    step.codes.assign(text.substr(0, length));
    step.note = ShownBytes(text.substr(0, length)) + " has no " + std::string(machine.Name()) +
                " code; sent as its " + std::to_string(length) + " bytes";
  }
  return step;
}

void Decoder::Put(uint8_t code, std::string& out) {
  if (!held_.empty()) {
    held_.push_back(static_cast<char>(code));
    if (PlaceholderPrefix(held_)) {
      // A whole spelling would read back as one code: the "[" is written as its own code.
      if (StartsWithPlaceholder(held_, characters_) && held_.back() == ']') {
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
  // Line ends, and printable ASCII where the table shows it as itself, are written as they are.
  const std::optional<std::string_view> character = characters_.CharacterOfCode(code);
  const bool as_itself = code >= 0x20 && code < 0x7F && character &&
                         *character == std::string_view(reinterpret_cast<const char*>(&code), 1);
  if (code == 0x0D || code == 0x0A || as_itself) {
    out.push_back(static_cast<char>(code));
    return;
  }
  if (charset_ == Charset::kUtf8 && character) {
    out.append(*character);
    return;
  }
  out += characters_.PlaceholderOfCode(code);  // a code without a character has no name either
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
