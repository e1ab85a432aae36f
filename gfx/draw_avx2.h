// Eight words at a time with AVX2, for x86-64 processors that have it: the
// ball's shading, the rectangle's blend and the layers' fade and overlay of
// draw.cpp, lane for lane the same float operations in the same order as
// its four-lane code, so every word is the same. Each works the first
// multiple of eight words of a run and leaves the rest to the four-lane
// code.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(MG_SCALAR_DRAW)
#define MG_DRAW_AVX2 1

// True when the processor runs AVX2 code.
bool DrawAvx2Available();

// DrawBall's pixels dx = first ... end - 1 of row dy at row[x + dx], eight
// at a time, the last one to seven too where eight words lie on the
// surface (wordsFromRow: its words from the row's start): weights (indexed
// by dx, with eight of padding) from the table, or computed for the radius
// when null (|dx| < 4096). channels: R, G, B of the colour. Returns the
// first dx not yet drawn.
ptrdiff_t ShadeBallRunAvx2(const float channels[3], float radius, const float* weights,
                           uint32_t* row, ptrdiff_t wordsFromRow, ptrdiff_t x, ptrdiff_t first,
                           ptrdiff_t end, ptrdiff_t dy);

// A ball of a radius that has DrawBall's weight table: row |dy| of the
// weights at weights + |dy| * stride, indexed by dx + radius, with eight
// words readable past (radius + 1) * stride; halves[|dy|] the largest |dx|
// of the disc's row, or -1.
struct TabledBall {
  const float* weights;
  const int32_t* halves;
  ptrdiff_t stride;
  int32_t radius;
  uint32_t colour;
};

// Words of the shading the tabled balls keep per radius and colour: the
// largest radius's (radius + 1) * stride + 8.
constexpr ptrdiff_t kBallShadeWords = 1312;

// The clipped area of DrawBall: dx = dxFirst ... dxEnd - 1 and dy = dyFirst
// ... dyEnd - 1 around (x, y), every one on the surface of `words` words in
// rows of `width`.
struct BallClip {
  ptrdiff_t x;
  ptrdiff_t y;
  ptrdiff_t dxFirst;
  ptrdiff_t dxEnd;
  ptrdiff_t dyFirst;
  ptrdiff_t dyEnd;
};

// The whole tabled ball, eight words at a time. The terms of the shading
// that do not depend on the old word (1 - w and each channel's s * w * w)
// are kept for the last radius and colour drawn, so a run of balls alike
// (the torus's 1500) works out only old * (1 - w) + s * w * w per word.
// Drawing runs on one thread, as the blur's buffer assumes.
void DrawTabledBallAvx2(const TabledBall& ball, uint32_t* pixels, ptrdiff_t width,
                        ptrdiff_t words, const BallClip& clip);

// FillRectBlend's run: weighted[c] + channel x keep + 0.5 for R, G and B,
// for the first count & ~7 words; returns how many it blended.
ptrdiff_t BlendRunAvx2(const float weighted[3], float keep, uint32_t* pixels, ptrdiff_t count);

// FadeLayer's, OverlayAndFadeLayer's and OverlayLayer's words, eight at a
// time, for the first `words` & ~7; each returns how many it worked.
ptrdiff_t FadeWordsAvx2(uint32_t* pixels, ptrdiff_t words, float factor);
ptrdiff_t OverlayAndFadeAvx2(uint32_t* to, uint32_t* from, ptrdiff_t words, float factor);
ptrdiff_t OverlayAvx2(uint32_t* to, const uint32_t* from, ptrdiff_t words);
#endif
