#pragma once
// A copy for bytes that another thread is to read next: on x86-64 its stores pass this core's
// caches by, so that the copy neither waits for the other core to give up the cache lines it
// read before nor leaves them here for it to ask for. Elsewhere a plain copy.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace pc {

// Never blocks. Copies size bytes from src to dest (which do not overlap). Another thread may
// read them only after StreamFence and a hand-over that orders memory (a mutex, an atomic).
inline void StreamCopy(void* dest, const void* src, size_t size) {
  if (size == 0) return;  // dest and src may then be null
#if defined(__x86_64__) || defined(_M_X64)
  auto* to = static_cast<char*>(dest);
  const auto* from = static_cast<const char*>(src);
  // Plain stores up to the first 16-byte boundary of dest, then 16 bytes at a time.
  size_t head = (16 - reinterpret_cast<uintptr_t>(to) % 16) % 16;
  if (head > size) head = size;
  std::memcpy(to, from, head);
  size_t i = head;
  for (; i + 16 <= size; i += 16)
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  std::memcpy(to + i, from + i, size - i);
#else
  std::memcpy(dest, src, size);
#endif
}

// Never blocks. Orders the stores of StreamCopy before the stores that follow it.
inline void StreamFence() {
#if defined(__x86_64__) || defined(_M_X64)
  _mm_sfence();
#endif
}

}  // namespace pc
