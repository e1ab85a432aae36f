// XXH3 built for AVX2 (this file alone is compiled with -mavx2). Every
// xxHash function here is static, so none is shared with the baseline's.
#include "base/frame_hash_kernels.h"

#if defined(MG_FRAME_HASH_AVX2)
#if !defined(__AVX2__)
#error "frame_hash_avx2.cpp needs -mavx2"
#endif
#define XXH_INLINE_ALL
#include <xxhash.h>

uint64_t HashBytesAvx2(const void* bytes, size_t size) { return XXH3_64bits(bytes, size); }
#endif
