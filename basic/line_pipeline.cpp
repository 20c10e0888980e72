#include "basic/line_pipeline.hpp"

namespace pc::basic {

int LineWorkersFor(int64_t size, unsigned processors) {
  constexpr int64_t kBytesForThreads = 1 << 20;
  if (size < kBytesForThreads) return 0;
  // One worker beside the caller costs more in handing over than it saves: two, or none.
  return processors >= 3 ? 2 : 0;
}

}  // namespace pc::basic
