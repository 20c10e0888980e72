#pragma once
// Bytes that arrived damaged, as the device's driver counted them: numbers, not flags, so that
// five damaged bytes in a row count five however seldom they are looked at.
#include <cstdint>

namespace pc::serial {

struct LineDamage {
  int64_t framing = 0;
  int64_t parity = 0;
  int64_t overrun = 0;

  int64_t Total() const { return framing + parity + overrun; }
  LineDamage operator-(const LineDamage& since) const {
    return {framing - since.framing, parity - since.parity, overrun - since.overrun};
  }
  bool operator==(const LineDamage&) const = default;
};

}  // namespace pc::serial
