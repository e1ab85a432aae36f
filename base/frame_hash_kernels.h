// The frame hash's two builds of XXH3-64 (seed 0) over a frame's bytes:
// the baseline (SSE2 on x86, scalar in the browser) and, on x86-64
// processors that have it, AVX2, three times as fast. Both give the same
// value; HashFrame takes the fastest the processor runs.
#pragma once
#include <cstddef>
#include <cstdint>

uint64_t HashBytesBaseline(const void* bytes, size_t size);

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MG_FRAME_HASH_AVX2 1

// True when the processor runs AVX2 code.
bool FrameHashAvx2Available();

// Compiled with -mavx2: call only when FrameHashAvx2Available().
uint64_t HashBytesAvx2(const void* bytes, size_t size);
#endif
