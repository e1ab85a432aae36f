// Which kernels the mixer and the conversion run: the frame-by-frame steps
// (scalar), four frames at a time in the compiler's own vector types
// (portable: what every target without a hand-written kernel runs, ARM and
// the rest), four at a time with SSE2 (what the i686 build and every x86
// without AVX2 runs), or eight at a time with AVX2 on x86-64 processors
// that have it. Every choice gives the same bytes. MG_MIX_KERNELS=auto,
// avx2, sse2, portable or scalar picks one at run time, so that one machine
// tests and measures every path.
#pragma once
#include <cstdint>

namespace mgm {

enum class MixKernels : uint8_t { kScalar, kSse2, kAvx2, kPortable };

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MG_MIX_AVX2 1
#endif
// The vector types need GCC or Clang; the Windows build keeps to its SSE2
// kernels (the exe's size).
#if (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define MG_MIX_PORTABLE 1
#endif

// Every choice this build has, narrowest first.
inline constexpr MixKernels kAllMixKernels[] = {
    MixKernels::kScalar,
#if defined(MG_MIX_PORTABLE)
    MixKernels::kPortable,
#endif
    MixKernels::kSse2, MixKernels::kAvx2};

// The hand-written x86 kernels: SSE2 or AVX2 (where the portable ones are
// built, they are neither).
inline bool HandWrittenMixKernels(MixKernels kernels) {
#if defined(MG_MIX_PORTABLE)
  return kernels == MixKernels::kSse2 || kernels == MixKernels::kAvx2;
#else
  return kernels != MixKernels::kScalar;
#endif
}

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
// The name of a choice: "scalar", "portable", "sse2", "avx2".
const char* MixKernelsName(MixKernels kernels);

}  // namespace mgm
