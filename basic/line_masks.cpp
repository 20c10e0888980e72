#include "basic/line_masks.hpp"

#include <cstring>

#include "basic/byte_marks.hpp"

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define PC_MASKS_X86 1
// The Windows build has no AVX2 kernel: mingw does not keep the stack aligned to the 32 bytes
// that spilled AVX registers need.
#if !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
#define PC_MASKS_AVX2 1
#endif
#endif

namespace pc::basic {
namespace {

// The kinds of byte of one 64-byte window, one bit a byte.
struct Window {
  uint64_t line_end, blank, quote, letter;
  uint64_t lower;  // a to z
};

// Eight bytes at a time: each test leaves the high bit of exactly the bytes it finds, which
// a multiplication then gathers into eight bits.
using basic::kHighBits;
using basic::kLow7Bits;
using basic::Repeated;
inline uint64_t ZeroBytes(uint64_t x) {
  return ~(((x & kLow7Bits) + kLow7Bits) | x | kLow7Bits);
}
inline uint64_t BytesEqual(uint64_t x, uint8_t byte) {
  return ZeroBytes(x ^ Repeated(byte));
}
inline uint64_t GatherHighBits(uint64_t marks) {
  return ((marks >> 7) * 0x0102040810204080ull) >> 56;
}
inline Window PortableWindow(const uint8_t* bytes) {
  Window window{};
  for (int part = 0; part < 8; ++part) {
    uint64_t x;
    std::memcpy(&x, bytes + 8 * part, 8);
    int shift = 8 * part;
    window.line_end |= GatherHighBits(BytesEqual(x, '\r')) << shift;
    window.blank |= GatherHighBits(BytesEqual(x, ' ')) << shift;
    window.quote |= GatherHighBits(BytesEqual(x, '"')) << shift;
    window.letter |= GatherHighBits(basic::LetterMarks(x)) << shift;
    window.lower |= GatherHighBits(basic::LowerMarks(x)) << shift;
  }
  return window;
}

#ifdef PC_MASKS_X86
inline uint64_t Sse2Marks(__m128i a, __m128i b, __m128i c, __m128i d) {
  return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(a))) |
         static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(b))) << 16 |
         static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(c))) << 32 |
         static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(d))) << 48;
}
inline Window Sse2Window(const uint8_t* bytes) {
  __m128i v[4];
  for (int i = 0; i < 4; ++i)
    v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
  auto each = [&](auto test) { return Sse2Marks(test(v[0]), test(v[1]), test(v[2]), test(v[3])); };
  const __m128i cr = _mm_set1_epi8('\r'), blank = _mm_set1_epi8(' '), quote = _mm_set1_epi8('"');
  const __m128i case_bit = _mm_set1_epi8(0x20), a = _mm_set1_epi8('a'), z_a = _mm_set1_epi8(25);
  Window window;
  window.line_end = each([&](__m128i x) { return _mm_cmpeq_epi8(x, cr); });
  window.blank = each([&](__m128i x) { return _mm_cmpeq_epi8(x, blank); });
  window.quote = each([&](__m128i x) { return _mm_cmpeq_epi8(x, quote); });
  auto lower = [&](__m128i x) {
    __m128i offset = _mm_sub_epi8(x, a);
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, z_a), offset);
  };
  window.letter = each([&](__m128i x) { return lower(_mm_or_si128(x, case_bit)); });
  window.lower = each(lower);
  return window;
}
#endif

#ifdef PC_MASKS_AVX2
#define PC_AVX2 __attribute__((target("avx2,pclmul")))
PC_AVX2 inline uint64_t Avx2Marks(__m256i low, __m256i high) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(low))) |
         static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32;
}
PC_AVX2 inline __m256i Avx2Lower(__m256i x) {
  __m256i offset = _mm256_sub_epi8(x, _mm256_set1_epi8('a'));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(25)), offset);
}
PC_AVX2 inline __m256i Avx2Letters(__m256i x) {
  return Avx2Lower(_mm256_or_si256(x, _mm256_set1_epi8(0x20)));
}
PC_AVX2 inline Window Avx2Window(const uint8_t* bytes) {
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
  const __m256i cr = _mm256_set1_epi8('\r'), blank = _mm256_set1_epi8(' ');
  const __m256i quote = _mm256_set1_epi8('"');
  Window window;
  window.line_end = Avx2Marks(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr));
  window.blank = Avx2Marks(_mm256_cmpeq_epi8(low, blank), _mm256_cmpeq_epi8(high, blank));
  window.quote = Avx2Marks(_mm256_cmpeq_epi8(low, quote), _mm256_cmpeq_epi8(high, quote));
  window.letter = Avx2Marks(Avx2Letters(low), Avx2Letters(high));
  window.lower = Avx2Marks(Avx2Lower(low), Avx2Lower(high));
  return window;
}
#endif

// Whether the bits of x up to and including each one hold an odd number of set bits.
inline uint64_t PrefixParity(uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// The masks of a run from the windows of one kernel: the quote parity carries on from word to
// word, and a word start needs the first byte of the next window (a keyword's start the
// first two).
template <Window (*kWindow)(const uint8_t*), uint64_t (*kParity)(uint64_t) = PrefixParity>
[[gnu::always_inline]] inline void FillMasks(const char* data, size_t size, RunMasks& masks) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  const size_t words = (size + 63) / 64;
  // The masks' words through pointers of their own: the compiler need not load them again
  // after each store.
  uint64_t* const line_end = masks.line_end.data();
  uint64_t* const quote_parity = masks.quote_parity.data();
  uint64_t* const word_start = masks.word_start.data();
  uint64_t* const keyword_start = masks.keyword_start.data();
  uint64_t parity = 0;  // all ones after an odd number of quotes
  Window before{};      // the window before, for its word starts
  auto add_window = [&](size_t w, const Window& window, uint64_t used) {
    line_end[w] = window.line_end;
    uint64_t quotes = kParity(window.quote) ^ parity;
    parity = 0 - (quotes >> 63);
    quote_parity[w] = quotes & used;
    if (w == 0) return;
    // The word starts of the window before, now that the first bytes of this one are known.
    uint64_t starts = before.blank & ((before.letter >> 1) | (window.letter << 63));
    word_start[w - 1] = starts;
    uint64_t upper = before.letter & ~before.lower, next_upper = window.letter & ~window.lower;
    keyword_start[w - 1] =
        before.blank & (upper >> 1 | next_upper << 63) & (upper >> 2 | next_upper << 62);
  };
  const size_t whole = size / 64;
  for (size_t w = 0; w < whole; ++w) {
    Window window = kWindow(bytes + 64 * w);
    add_window(w, window, ~uint64_t{0});
    before = window;
  }
  if (whole < words) {
    // The last, partial window, from a copy padded with NULs; its bits past size are cleared.
    alignas(64) uint8_t tail[64] = {};
    size_t left = size - 64 * whole;
    std::memcpy(tail, bytes + 64 * whole, left);
    Window window = kWindow(tail);
    add_window(whole, window, (uint64_t{1} << left) - 1);
    before = window;
  }
  if (words > 0) add_window(words, Window{}, 0);  // the word starts of the last window
  masks.words = words;
}

void FillPortable(const char* data, size_t size, RunMasks& masks) {
  FillMasks<PortableWindow>(data, size, masks);
}
#ifdef PC_MASKS_X86
void FillSse2(const char* data, size_t size, RunMasks& masks) {
  FillMasks<Sse2Window>(data, size, masks);
}
#endif
#ifdef PC_MASKS_AVX2
// The same as PrefixParity in one carry-less multiplication by all ones.
PC_AVX2 inline uint64_t CarrylessPrefixParity(uint64_t x) {
  return static_cast<uint64_t>(_mm_cvtsi128_si64(
      _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<int64_t>(x)), _mm_set1_epi8(-1), 0)));
}
PC_AVX2 void FillAvx2(const char* data, size_t size, RunMasks& masks) {
  FillMasks<Avx2Window, CarrylessPrefixParity>(data, size, masks);
}
#endif

bool HasAvx2() {
#ifdef PC_MASKS_AVX2
  // Also checks that the system saves the 256-bit registers.
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul");
#else
  return false;
#endif
}

}  // namespace

std::vector<MaskKernel> AvailableKernels() {
  std::vector<MaskKernel> kernels = {MaskKernel::kLineByLine, MaskKernel::kPortable};
#ifdef PC_MASKS_X86
  kernels.push_back(MaskKernel::kSse2);
#endif
  if (HasAvx2()) kernels.push_back(MaskKernel::kAvx2);
  return kernels;
}

MaskKernel BestKernel() {
  static const MaskKernel best = AvailableKernels().back();
  return best;
}

const char* KernelName(MaskKernel kernel) {
  switch (kernel) {
    case MaskKernel::kLineByLine:
      return "line by line";
    case MaskKernel::kPortable:
      return "portable";
    case MaskKernel::kSse2:
      return "SSE2";
    case MaskKernel::kAvx2:
      return "AVX2";
  }
  return "?";
}

void ComputeRunMasks(MaskKernel kernel, const char* data, size_t size, RunMasks& masks) {
  // One word more than the bytes fill, so that 64 bits can be taken from any byte on.
  size_t words = size / 64 + 2;
  if (masks.line_end.size() < words) {
    masks.line_end.resize(words);
    masks.quote_parity.resize(words);
    masks.word_start.resize(words);
    masks.keyword_start.resize(words);
  }
  switch (kernel) {
#ifdef PC_MASKS_AVX2
    case MaskKernel::kAvx2:
      FillAvx2(data, size, masks);
      return;
#endif
#ifdef PC_MASKS_X86
    case MaskKernel::kSse2:
      FillSse2(data, size, masks);
      return;
#endif
    default:
      FillPortable(data, size, masks);
      return;
  }
}

}  // namespace pc::basic
