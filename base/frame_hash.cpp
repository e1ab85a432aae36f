#include "base/frame_hash.h"

#include <bit>

#include "base/frame_hash_kernels.h"

// Header-only, so the cross builds need no library of the host's.
#define XXH_INLINE_ALL
#include <xxhash.h>

// The words are hashed as they lie in memory: their little-endian bytes.
static_assert(std::endian::native == std::endian::little);

uint64_t HashBytesBaseline(const void* bytes, size_t size) { return XXH3_64bits(bytes, size); }

#if defined(MG_FRAME_HASH_AVX2)
bool FrameHashAvx2Available() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}
#endif

uint64_t HashFrame(const uint32_t* pixels, int width, int height) {
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t);
#if defined(MG_FRAME_HASH_AVX2)
  if (FrameHashAvx2Available()) return HashBytesAvx2(pixels, size);
#endif
  return HashBytesBaseline(pixels, size);
}
