/*
 * Counts the host's processors, taking an unknown count, 0, as 1.
 */
#include <algorithm>
#include <thread>

#include "host/processors.hpp"

namespace pc {

unsigned UsableProcessors() {
  return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace pc
