#include "crstrip/strip.hpp"

#include <cstring>

#include "common/bytes.hpp"
#include "common/progress_dots.hpp"

namespace pc::omblet {

void StripCarriageReturns(RecordFile& input, RecordFile& output, Console& console) {
  ProgressDots dots(input.FileLength(), 20.0);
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
    if (dots.Count()) {
      output.Flush();  // a dot stands for bytes that are written
      console.WriteText(".");
    }
  }
}

}  // namespace pc::omblet
