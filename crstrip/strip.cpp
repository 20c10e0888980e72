#include "crstrip/strip.hpp"

#include <cstring>

#include "base/bytes.hpp"
#include "common/progress_dots.hpp"
#include "common/written_dots.hpp"

namespace pc::omblet {

void StripCarriageReturns(RecordFile& input, RecordFile& output, Console& console) {
  ProgressDots dots(input.FileLength(), 20.0);
  WrittenDots shown(console, output);
  while (!input.AtEnd()) {
    // The pass's first byte is written whatever it is, a CR too.
    output.WriteRecord(input.ReadRecord());
    // The rest of the pass, up to and without its closing CR or to the end of the input.
    while (!input.AtEnd()) {
      std::span<const uint8_t> block = input.Buffered();
      const void* cr = std::memchr(block.data(), kCr, block.size());
      size_t run =
          cr ? static_cast<size_t>(static_cast<const uint8_t*>(cr) - block.data()) : block.size();
      output.WriteBlock(block.data(), run);
      input.Consume(run);
      if (cr) {
        input.Consume(1);
        break;
      }
    }
    if (dots.Count()) shown.Add();
  }
  shown.Show();
}

}  // namespace pc::omblet
