/*
 * Counts the bits set in the process's affinity mask, so binary 1011 gives 3; if the mask cannot
 * be read, the host's processors count.
 */
#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

#include "host/processors.hpp"

namespace pc {

unsigned UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  unsigned count = ::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)
                       ? static_cast<unsigned>(std::popcount(static_cast<uint64_t>(process)))
                       : std::thread::hardware_concurrency();
  return std::max(count, 1u);
}

}  // namespace pc
