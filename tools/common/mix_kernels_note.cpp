#include "tools/common/mix_kernels_note.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if !defined(_WIN32)
namespace {

// What the library runs, by the same rules as its choice: scalar and the
// portable vector kernel everywhere, SSE2 where the build has it, AVX2 on x86-64 processors that
// have it. (The Windows programs read no environment.)
bool Runs(const char* value) {
  if (*value == 0 || std::strcmp(value, "auto") == 0 || std::strcmp(value, "scalar") == 0 ||
      std::strcmp(value, "portable") == 0)
    return true;
#if defined(__SSE2__)
  if (std::strcmp(value, "sse2") == 0) return true;
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (std::strcmp(value, "avx2") == 0) return __builtin_cpu_supports("avx2");
#endif
  return false;
}

}  // namespace
#endif

void NoteIgnoredMixKernels() {
#if !defined(_WIN32)
  const char* value = std::getenv("MG_MIX_KERNELS");
  if (value != nullptr && !Runs(value)) {
    std::fprintf(stderr, "MG_MIX_KERNELS=%s: not one of auto, avx2, sse2, portable, scalar that this processor runs; "
                 "ignored (the widest kernels play)\n", value);
  }
#endif
}
