// Which kernels the mixer and the conversion run: the frame-by-frame steps
// (scalar), four frames at a time with SSE2 (what the i686 build and every
// x86 without AVX2 runs), or eight at a time with AVX2 on x86-64 processors
// that have it. Every choice gives the same bytes. MG_MIX_KERNELS=auto,
// avx2, sse2 or scalar picks one at run time, so that one machine tests and
// measures every path.
#pragma once
#include <cstdint>

namespace mgm {

enum class MixKernels : uint8_t { kScalar, kSse2, kAvx2 };

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MG_MIX_AVX2 1
#endif

// True when this build has the kernels and the processor runs them.
bool MixKernelsAvailable(MixKernels kernels);
// The widest kernels this build and processor have.
MixKernels WidestMixKernels();

// What an MG_MIX_KERNELS value asks for (nullptr or "" or "auto": the
// widest). False when the value is unknown or names kernels this build or
// processor lacks; then *chosen is the widest.
bool ParseMixKernels(const char* value, MixKernels* chosen);

// The kernels in use: read from MG_MIX_KERNELS the first time (an unknown
// or unsupported value is ignored: the widest, and nothing is printed).
// The Windows programs read no environment and run their widest.
MixKernels ActiveMixKernels();
// Sets the kernels in use (tests, benchmarks); unavailable ones are refused.
bool SetMixKernels(MixKernels kernels);
// The name of a choice: "scalar", "sse2", "avx2".
const char* MixKernelsName(MixKernels kernels);

}  // namespace mgm
