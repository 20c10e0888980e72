/*
 * Turns a key and its modifier into a PC scan code by table lookup or by arithmetic on runs of
 * consecutive codes, keeping no state.
 */
#include "base/pc_keys.hpp"

#include <cctype>

namespace pc {
namespace {

// PC scan codes of the cursor block, plain (Shift gives the same), with Ctrl, with Alt.
constexpr uint8_t kNavScan[kNavCount][3] = {
    {72, 141, 152}, {80, 145, 160}, {77, 116, 157}, {75, 115, 155}, {71, 119, 151},
    {79, 117, 159}, {73, 132, 153}, {81, 118, 161}, {82, 146, 162}, {83, 147, 163},
};

}  // namespace

int NavScan(NavKey key, Modifier modifier) {
  switch (modifier) {
    case kCtrl:
      return kNavScan[key][1];
    case kAlt:
      return kNavScan[key][2];
    default:
      return kNavScan[key][0];
  }
}

int FunctionScan(int number, Modifier modifier) {
  if (number <= 10) {
    // Indexed by Modifier, so the order must follow that enum: Ctrl with F3 gives 94 + 3 - 1 = 96.
    static constexpr int kBase[] = {59, 84, 104, 94};  // plain, Shift, Alt, Ctrl
    return kBase[modifier] + number - 1;
  }
  // These codes do not continue those of F10: Alt with F12 gives 139 + 12 - 11 = 140.
  static constexpr int kBase[] = {133, 135, 139, 137};
  return kBase[modifier] + number - 11;
}

int AltScan(uint8_t c) {
  static constexpr char kRows[] = "qwertyuiop";
  static constexpr char kHome[] = "asdfghjkl";
  static constexpr char kBottom[] = "zxcvbnm";
  int lower = std::tolower(c);
  // Neighbours in a row have consecutive codes: 'D' is lowered to 'd', index 2 of kHome, and gives
  // 32.
  for (int i = 0; kRows[i]; ++i)
    if (kRows[i] == lower) return 16 + i;
  for (int i = 0; kHome[i]; ++i)
    if (kHome[i] == lower) return 30 + i;
  for (int i = 0; kBottom[i]; ++i)
    if (kBottom[i] == lower) return 44 + i;
  // '0' precedes '1' in ASCII but its code follows that of '9', 128, hence its own case.
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  switch (c) {
    case '0':
      return 129;
    case '-':
      return 130;
    case '=':
      return 131;
    case '[':
      return 26;
    case ']':
      return 27;
    case ';':
      return 39;
    case '\'':
      return 40;
    case '`':
      return 41;
    case '\\':
      return 43;
    case ',':
      return 51;
    case '.':
      return 52;
    case '/':
      return 53;
    case 127:
    case 8:
      return 14;
    case 13:
      return 28;
    case 9:
      return 165;
    default:
      return 0;
  }
}

}  // namespace pc
