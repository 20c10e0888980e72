/*
 * Builds the error value of a failed check from the call site's file and line, and formats it for
 * printing.
 */
#include "base/run_error.hpp"

#include <cstdio>
#include <string_view>

namespace pc {
namespace {

// A stable 16-bit number for a source file: FNV-1a over its base name.
uint16_t SourceFileNumber(std::string_view path) {
  auto slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  uint32_t hash = 2166136261u;
  for (char c : path) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  // Folds the upper half into the lower, so that all 32 bits count.
  return static_cast<uint16_t>(hash ^ (hash >> 16));
}

}  // namespace

std::string FormatRunError(const RunError& error) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", error.code % 1000,
                error.segment, error.offset);
  return text;
}

RunError RunErrorAt(int code, SourceSite where) {
  // The line keeps its low 16 bits: 65537 becomes 1.
  return {code, SourceFileNumber(where.file_name()), static_cast<uint16_t>(where.line())};
}

void ThrowRunError(int code, SourceSite where) {
  // Without where, the default argument would report this line instead of the caller's.
  throw RunErrorAt(code, where);
}

}  // namespace pc
