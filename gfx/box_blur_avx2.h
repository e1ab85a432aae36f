// The box blur's passes sixteen columns at a time with AVX2, for x86-64
// processors that have it: the same integer running sums as the eight-column
// SSE2 passes of box_blur.cpp, so every average is the same.
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx/draw_avx2.h"

#if defined(MG_DRAW_AVX2)
// x / taps as (x * multiplier) >> (16 + shift) for x <= 255 taps, per tap
// count 2 ... 21 (entries 0 and 1 unused: no division).
struct BlurDivisors {
  uint16_t multiplier[22];
  uint8_t shift[22];
};

// Columns column ... column + 15 of the surface (pixels, width, height),
// rows y0 ... y0 + rows - 1, each the average of the rows within 10 of it
// that exist, into out (row k at out + k * stride).
void BlurColumns16Avx2(const uint32_t* pixels, ptrdiff_t width, ptrdiff_t height, ptrdiff_t column,
                       ptrdiff_t y0, ptrdiff_t rows, const BlurDivisors& divisors, uint32_t* out,
                       ptrdiff_t stride);

// The horizontal pass of one row whose taps all lie on the surface (words
// start - 11 ... start + cols + 9 of pixels): column c of `to` is the
// average of the 21 words around start + c. Sixteen windows at a time, each
// the last one's sum plus the running total of sixteen differences (word
// in, word out), as the eight-lane pass of box_blur.cpp; the last words one
// by one.
void BlurRowAllTaps16Avx2(const uint32_t* pixels, ptrdiff_t start, ptrdiff_t cols,
                          const BlurDivisors& divisors, uint32_t* to);
#endif
