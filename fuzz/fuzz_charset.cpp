// The characters on the cable: whatever the pocket computer sends (but the end-of-file
// code), received with a charset and sent back with it, arrives as it was; and sending gives
// the same codes through any window at least as long as the longest spelling, so that it
// never takes a sequence that a read of the file split.
#include <algorithm>
#include <string>

#include "basic/charset.hpp"
#include "basic/pc1360.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

std::string Send(std::string_view text, pc::basic::Charset charset, size_t window) {
  std::string codes;
  bool at_start = true;
  for (size_t at = 0; at < text.size();) {
    std::string_view part = text.substr(at, window);
    pc::basic::Encoded step = pc::basic::EncodeNext(part, at_start, charset, pc::basic::Pc1360());
    pc::fuzz::Require(step.consumed > 0, "sending took nothing");
    at_start = false;
    codes += step.codes;
    at += step.consumed;
  }
  return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pc::basic;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t window = kLongestSpelling + (size % 7);
  for (Charset charset : {Charset::kUtf8, Charset::kAscii}) {
    // Received: every byte but the end-of-file code.
    std::string codes = bytes;
    codes.erase(std::remove(codes.begin(), codes.end(), '\x1A'), codes.end());
    Decoder decoder(charset, Pc1360());
    std::string text;
    for (char code : codes) decoder.Put(static_cast<uint8_t>(code), text);
    decoder.Finish(text);
    pc::fuzz::Require(Send(text, charset, kLongestSpelling) == codes, "the round trip differs");
    // Any text, sent through windows of other lengths, gives the same codes.
    pc::fuzz::Require(Send(bytes, charset, window) == Send(bytes, charset, bytes.size() + 1),
                      "a window changes what is sent");
  }
  return 0;
}
