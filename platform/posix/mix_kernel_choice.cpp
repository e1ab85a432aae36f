#include "platform/mix_kernel_choice.h"

#include <cstdio>
#include <cstdlib>

const char* RequestedMixKernels() { return std::getenv("MG_MIX_KERNELS"); }

void ReportRefusedMixKernels(const char* requested, const char* used) {
  std::fprintf(stderr, "MG_MIX_KERNELS=%s: not one of auto, avx2, sse2, scalar that this "
               "processor runs; using %s\n", requested, used);
}
