// The output level and the peak of rendered samples.
#pragma once
#include <cstdint>

// The level of a volume 0 ... 25 (2 dB steps, 25 unity), in 1/32768: the
// host operations' output levels.
uint32_t OutputLevel(long volume);

// The output level on 16-bit samples: magnitude times level >> 15, as the
// player's own conversion applies it after clipping.
void ApplyVolume(int16_t* samples, uint32_t count, uint32_t level);
// The output level on float samples, the same factor.
void ApplyVolume(float* samples, uint32_t count, uint32_t level);

// The largest magnitude among `count` samples.
uint64_t PeakOf(const int16_t* samples, uint32_t count);
// The largest magnitude among `count` float samples (1.0 full scale).
float PeakOf(const float* samples, uint32_t count);
