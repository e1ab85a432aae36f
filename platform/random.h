// The system's one pseudo-random generator, with srand/rand semantics and
// the same arithmetic on every platform:
//   state = state * 214013 + 2531011 (mod 2^32); result = (state >> 16) & 0x7FFF
#pragma once
#include <cstdint>

constexpr int kRandomMax = 32767;

void SeedRandom(uint32_t seed);
// 0 ... 32767.
int NextRandom();
// Current calendar time in whole seconds (_time64), used as the seed.
uint32_t CalendarSeconds();
