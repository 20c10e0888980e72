#pragma once
// Bit masks over a run of BASIC text, 64 bytes to a word (bit i of word w stands for byte
// 64 w + i): where the lines end, where the double quotes leave the text inside or outside a
// string, where a word begins after a blank and where a keyword may start. The size scan walks
// the lines from these masks instead of from the bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc::basic {

// The ways the masks can be made; all give the same bits. The best one the processor has is
// chosen at run time; tests and the fuzz target run every one of them.
enum class MaskKernel {
  kLineByLine,  // no masks: the scan measures one line at a time (the judge of the others)
  kPortable,    // eight bytes in a 64-bit word at a time, on any processor
  kSse2,        // 16 bytes at a time (x86-64)
  kAvx2,        // 32 bytes at a time (x86-64 with AVX2 and PCLMUL, Linux only)
};

// The kernels this processor and this build can run, kLineByLine first.
std::vector<MaskKernel> AvailableKernels();
// The fastest of them.
MaskKernel BestKernel();
const char* KernelName(MaskKernel kernel);

struct RunMasks {
  std::vector<uint64_t> line_end;       // a CR
  std::vector<uint64_t> quote_parity;   // odd number of double quotes from the run's start up to
                                        // and including this byte
  std::vector<uint64_t> word_start;     // a blank followed by a letter (A-Z, a-z)
  std::vector<uint64_t> keyword_start;  // a blank followed by two capitals (A-Z), as every
                                        // keyword starts
  size_t words = 0;                     // words in use, for bytes 0 to size - 1
};

// Never blocks. Fills masks for data[0, size) with the kernel given (not kLineByLine); the
// bits of the last word past size are clear. The vectors only grow, to size / 64 + 2 words
// (the words past the bytes hold anything).
void ComputeRunMasks(MaskKernel kernel, const char* data, size_t size, RunMasks& masks);

}  // namespace pc::basic
