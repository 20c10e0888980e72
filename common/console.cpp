#include "common/console.hpp"

namespace pc {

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
  for (;;) {
    int key = GetKey();
    if (key == 0) {
      GetKey();  // the scan code of a special key: ignored
      continue;
    }
    if (key == kKeyEnter) return line;
    if (key == kKeyBackspace) {
      if (!line.empty()) {
        line.pop_back();
        WriteText("\b \b");
      }
      continue;
    }
    if (key == kKeyEscape) {
      std::string erase;
      for (size_t i = 0; i < line.size(); ++i) erase += "\b \b";
      if (!erase.empty()) WriteText(erase);
      line.clear();
      continue;
    }
    if (key < 32 || line.size() >= kReadLineLimit) continue;
    line.push_back(static_cast<char>(key));
    WriteText(std::string_view(&line.back(), 1));
  }
}

}  // namespace pc
