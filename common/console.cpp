#include "common/console.hpp"

namespace pc {
namespace {

bool IsContinuationByte(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

// How many bytes the UTF-8 character that starts with this byte has (1 for anything that
// starts no longer character).
size_t CharacterLength(uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Where the line's last character starts: its continuation bytes belong to it.
size_t StartOfLastCharacter(const std::string& line) {
  size_t start = line.size() - 1;
  for (int back = 0; back < 3 && start > 0 && IsContinuationByte(static_cast<uint8_t>(line[start]));
       ++back)
    --start;
  return start;
}

size_t CharacterCount(const std::string& line) {
  size_t count = 0;
  for (char c : line) count += IsContinuationByte(static_cast<uint8_t>(c)) ? 0 : 1;
  return count;
}

}  // namespace

void Console::WriteLine(std::string_view text) {
  if (text.empty()) {
    WriteText(LineEnd());
    return;
  }
  std::string line(text);
  line.append(LineEnd());
  WriteText(line);
}

std::string Console::ReadLine() {
  std::string line;
  // The bytes of a character that has begun but is not complete yet: it is taken (and
  // shown) only whole, so that the name used is the name shown.
  std::string partial;
  size_t partial_length = 0;
  for (;;) {
    int key = GetKey();
    if (key == 0) {
      GetKey();  // the scan code of a special key: ignored
      continue;
    }
    if (!partial.empty()) {
      if (IsContinuationByte(static_cast<uint8_t>(key))) {
        partial.push_back(static_cast<char>(key));
        if (partial.size() < partial_length) continue;
        // The limit counts bytes; a character that does not fit whole is not taken.
        if (line.size() + partial.size() <= kReadLineLimit) {
          line += partial;
          WriteText(partial);
        }
        partial.clear();
        continue;
      }
      partial.clear();  // a character broken off by another key is dropped
    }
    if (key == kKeyEnter) return line;
    if (key == kKeyBackspace) {
      if (!line.empty()) {
        line.erase(StartOfLastCharacter(line));
        WriteText("\b \b");
      }
      continue;
    }
    if (key == kKeyEscape) {
      std::string erase;
      for (size_t i = CharacterCount(line); i > 0; --i) erase += "\b \b";
      if (!erase.empty()) WriteText(erase);
      line.clear();
      continue;
    }
    if (key < 32 || key == 127) continue;  // control keys are no part of a name
    auto byte = static_cast<uint8_t>(key);
    size_t length = CharacterLength(byte);
    if (length > 1) {
      partial.push_back(static_cast<char>(byte));
      partial_length = length;
      continue;
    }
    if (line.size() >= kReadLineLimit) continue;
    line.push_back(static_cast<char>(byte));
    WriteText(std::string_view(&line.back(), 1));
  }
}

}  // namespace pc
