#include "music/mix/mix_kernels.h"

#include <atomic>
#include <cstring>

#include "platform/mix_kernel_choice.h"

namespace mgm {
namespace {

// 0: not chosen yet; else 1 + the choice. Written once (or by the tests);
// any thread may be the first to read it.
std::atomic<uint8_t> gChosen{0};

}  // namespace

bool MixKernelsAvailable(MixKernels kernels) {
  switch (kernels) {
    case MixKernels::kScalar:
      return true;
    case MixKernels::kSse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case MixKernels::kAvx2:
#if defined(MG_MIX_AVX2)
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

MixKernels WidestMixKernels() {
  if (MixKernelsAvailable(MixKernels::kAvx2)) return MixKernels::kAvx2;
  if (MixKernelsAvailable(MixKernels::kSse2)) return MixKernels::kSse2;
  return MixKernels::kScalar;
}

const char* MixKernelsName(MixKernels kernels) {
  switch (kernels) {
    case MixKernels::kAvx2: return "avx2";
    case MixKernels::kSse2: return "sse2";
    default: return "scalar";
  }
}

bool ParseMixKernels(const char* value, MixKernels* chosen) {
  *chosen = WidestMixKernels();
  if (value == nullptr || *value == 0 || std::strcmp(value, "auto") == 0) return true;
  static constexpr MixKernels kAll[] = {MixKernels::kScalar, MixKernels::kSse2, MixKernels::kAvx2};
  for (MixKernels k : kAll) {
    if (std::strcmp(value, MixKernelsName(k)) == 0) {
      if (!MixKernelsAvailable(k)) return false;
      *chosen = k;
      return true;
    }
  }
  return false;
}

MixKernels ActiveMixKernels() {
  const uint8_t held = gChosen.load(std::memory_order_relaxed);
  if (held != 0) return static_cast<MixKernels>(held - 1);
  MixKernels chosen;
  const char* requested = RequestedMixKernels();
  const bool known = ParseMixKernels(requested, &chosen);
  uint8_t expected = 0;
  // Whoever stores first says so, once.
  if (gChosen.compare_exchange_strong(expected, static_cast<uint8_t>(chosen) + 1,
                                      std::memory_order_relaxed) &&
      !known) {
    ReportRefusedMixKernels(requested, MixKernelsName(chosen));
  }
  return static_cast<MixKernels>(gChosen.load(std::memory_order_relaxed) - 1);
}

bool SetMixKernels(MixKernels kernels) {
  if (!MixKernelsAvailable(kernels)) return false;
  gChosen.store(static_cast<uint8_t>(kernels) + 1, std::memory_order_relaxed);
  return true;
}

}  // namespace mgm
