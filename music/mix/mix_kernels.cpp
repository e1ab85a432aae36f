#include "music/mix/mix_kernels.h"

#if defined(MG_MIX_AVX2)
namespace mgm {

bool MixAvx2Available() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

}  // namespace mgm
#endif
