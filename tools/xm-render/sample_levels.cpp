#include "tools/xm-render/sample_levels.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// 32768 x 10^((level - 25) / 10), rounded; level 0 is 1, not silence.
constexpr uint16_t kVolumeTable[26] = {
    1,    130,  164,  207,  260,  328,   413,   519,   654,   823,   1036,  1305,  1642,
    2068, 2603, 3277, 4125, 5193, 6538, 8231, 10362, 13045, 16423, 20675, 26029, 32768,
};

}  // namespace

uint32_t OutputLevel(long volume) { return kVolumeTable[volume < 0 ? 0 : volume > 25 ? 25 : volume]; }

void ApplyVolume(int16_t* samples, uint32_t count, uint32_t level) {
  if (level == 32768) return;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t v = samples[i];
    const int32_t m = static_cast<int32_t>((static_cast<uint32_t>(v < 0 ? -v : v) * level) >> 15);
    samples[i] = static_cast<int16_t>(v < 0 ? -m : m);
  }
}

void ApplyVolume(float* samples, uint32_t count, uint32_t level) {
  if (level == 32768) return;
  const float factor = static_cast<float>(level) / 32768.0f;
  for (uint32_t i = 0; i < count; ++i) samples[i] *= factor;
}

float PeakOf(const float* samples, uint32_t count) {
  float peak = 0;
  for (uint32_t i = 0; i < count; ++i) peak = std::fabs(samples[i]) > peak ? std::fabs(samples[i]) : peak;
  return peak;
}

// Eight at a time where SSE2 is there.
uint64_t PeakOf(const int16_t* samples, uint32_t count) {
  int16_t high = 0, low = 0;
  uint32_t i = 0;
#if defined(__SSE2__)
  __m128i highs = _mm_setzero_si128(), lows = _mm_setzero_si128();
  for (; i + 8 <= count; i += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
    highs = _mm_max_epi16(highs, x);
    lows = _mm_min_epi16(lows, x);
  }
  alignas(16) int16_t h[8], l[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(h), highs);
  _mm_store_si128(reinterpret_cast<__m128i*>(l), lows);
  for (int k = 0; k < 8; ++k) {
    high = h[k] > high ? h[k] : high;
    low = l[k] < low ? l[k] : low;
  }
#endif
  for (; i < count; ++i) {
    high = samples[i] > high ? samples[i] : high;
    low = samples[i] < low ? samples[i] : low;
  }
  const int32_t magnitude = -int32_t{low} > int32_t{high} ? -int32_t{low} : int32_t{high};
  return static_cast<uint64_t>(magnitude);
}
