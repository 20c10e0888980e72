#pragma once
// What the fuzz targets share: the input as a real file, and a console that never has a key.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/console.hpp"

namespace pc::fuzz {

inline void WriteInput(const char* name, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(name, "wb");
  if (!file) std::abort();
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

// A property that does not hold: stop with a finding.
inline void Require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
  }
}

// The file holds exactly these bytes.
inline bool FileHolds(const char* name, std::string_view want) {
  FILE* file = std::fopen(name, "rb");
  if (!file) return false;
  std::string got;
  char bytes[65536];
  size_t n;
  while ((n = std::fread(bytes, 1, sizeof bytes, file)) > 0) got.append(bytes, n);
  std::fclose(file);
  return got == want;
}

class QuietConsole final : public Console {
 public:
  void WriteText(std::string_view text) override { screen.append(text); }
  void ClearScreen() override {}
  bool KeyWaiting() override { return false; }
  int GetKey() override { std::abort(); }
  void Pause(std::chrono::milliseconds) override {}
  bool WaitForKey(std::chrono::microseconds) override { return false; }
  std::string screen;
};

}  // namespace pc::fuzz
