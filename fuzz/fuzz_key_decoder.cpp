// The keyboard's escape-sequence decoder: never more key codes than twice the bytes given,
// every 0 followed by a scan code, and the same keys whether the bytes come at once or one
// at a time.
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "host/key_decoder.hpp"

namespace {

std::vector<uint8_t> Drain(pc::KeyDecoder& decoder) {
  std::vector<uint8_t> keys;
  while (!decoder.Empty()) keys.push_back(decoder.Pop());
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pc::KeyDecoder whole;
  whole.Feed(data, size);
  whole.FlushPartial();
  std::vector<uint8_t> at_once = Drain(whole);

  pc::KeyDecoder bytewise;
  for (size_t i = 0; i < size; ++i) bytewise.Feed(data + i, 1);
  bytewise.FlushPartial();
  std::vector<uint8_t> one_by_one = Drain(bytewise);

  pc::fuzz::Require(at_once.size() <= 2 * size, "more key codes than the bytes allow");
  pc::fuzz::Require(at_once == one_by_one, "the split of the bytes changed the keys");
  for (size_t i = 0; i < at_once.size(); ++i) {
    if (at_once[i] == 0) {
      pc::fuzz::Require(i + 1 < at_once.size() && at_once[i + 1] != 0, "0 without a scan code");
      ++i;
    }
  }
  return 0;
}
