// Which vector kernels the mixer and the conversion run. SSE2 is the
// baseline (what the i686 build runs); on x86-64 processors with AVX2 the
// widest kernels take twice as many values at a time, with the same
// results. kBaseline lets one machine check both.
#pragma once

namespace mgm {

enum class MixKernels { kWidest, kBaseline };

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MG_MIX_AVX2 1

// True when the processor runs AVX2 code.
bool MixAvx2Available();
#endif

}  // namespace mgm
