#include "gfx/draw_avx2.h"

#if defined(MG_DRAW_AVX2)
#include <immintrin.h>

#define MG_AVX2 __attribute__((target("avx2")))

namespace {

MG_AVX2 inline __m256 ChannelFloats(__m256i words, int shift) {
  return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(words, shift), _mm256_set1_epi32(0xFF)));
}

// Truncates (the values are 0 ... 255.5) and keeps the low byte in place.
MG_AVX2 inline __m256i ChannelBits(__m256 value, int shift) {
  return _mm256_slli_epi32(_mm256_and_si256(_mm256_cvttps_epi32(value), _mm256_set1_epi32(0xFF)),
                           shift);
}

// A channel's byte of each word as a float, by one byte shuffle (the shift
// and mask of ChannelFloats): shift 16, 8 or 0.
MG_AVX2 inline __m256 ByteFloats(__m256i words, int shift) {
  const int b = shift / 8;
  const __m256i pick = _mm256_setr_epi8(
      static_cast<char>(b), -1, -1, -1, static_cast<char>(b + 4), -1, -1, -1,
      static_cast<char>(b + 8), -1, -1, -1, static_cast<char>(b + 12), -1, -1, -1,
      static_cast<char>(b), -1, -1, -1, static_cast<char>(b + 4), -1, -1, -1,
      static_cast<char>(b + 8), -1, -1, -1, static_cast<char>(b + 12), -1, -1, -1);
  return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(words, pick));
}

// The words 0x00RRGGBB of three channels' values, each 0 ... 255.99 (so
// truncated to 0 ... 255: the packs' saturation never acts, and the result
// is the one of ChannelBits' truncate, mask and shift).
MG_AVX2 inline __m256i PackChannels(__m256 red, __m256 green, __m256 blue) {
  const __m256i blueGreen =
      _mm256_packus_epi32(_mm256_cvttps_epi32(blue), _mm256_cvttps_epi32(green));
  const __m256i redZero = _mm256_packus_epi32(_mm256_cvttps_epi32(red), _mm256_setzero_si256());
  // Per 128-bit half: B0..B3 G0..G3 R0..R3 0 0 0 0, then word by word.
  const __m256i planes = _mm256_packus_epi16(blueGreen, redZero);
  const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,
                                         0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  return _mm256_shuffle_epi8(planes, order);
}

// ShadeBallPixels4 of draw.cpp in eight lanes.
MG_AVX2 inline __m256i ShadeBallPixels8(const float channels[3], __m256 w, __m256i old) {
  const __m256 keep = _mm256_sub_ps(_mm256_set1_ps(1.0f), w);
  const __m256 lift = _mm256_mul_ps(_mm256_set1_ps(1.25f), w);
  __m256i result = _mm256_setzero_si256();
  for (int c = 0; c < 3; ++c) {
    __m256 s = _mm256_add_ps(_mm256_set1_ps(channels[c]),
                             _mm256_mul_ps(_mm256_set1_ps(255.0f - channels[c]), lift));
    s = _mm256_min_ps(_mm256_max_ps(s, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    const int shift = 16 - 8 * c;
    const __m256 value = _mm256_add_ps(_mm256_mul_ps(ChannelFloats(old, shift), keep),
                                       _mm256_mul_ps(_mm256_mul_ps(s, w), w));
    result = _mm256_or_si256(result, ChannelBits(value, shift));
  }
  return result;
}

// BallWeight in eight lanes: w = |d - r| / r, d the square root (in double)
// of dx^2 + dy^2 + 1 summed in float; dx^2 exact for |dx| < 4096.
MG_AVX2 inline __m256 BallWeights8(float radius, int32_t dx, float dySquared) {
  const __m256i offsets = _mm256_add_epi32(_mm256_set1_epi32(dx), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256 squares = _mm256_cvtepi32_ps(_mm256_mullo_epi32(offsets, offsets));
  const __m256 sum = _mm256_add_ps(_mm256_add_ps(squares, _mm256_set1_ps(dySquared)), _mm256_set1_ps(1.0f));
  const __m128 low = _mm256_cvtpd_ps(_mm256_sqrt_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(sum))));
  const __m128 high = _mm256_cvtpd_ps(_mm256_sqrt_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(sum, 1))));
  const __m256 d = _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
  const __m256 rf = _mm256_set1_ps(radius);
  const __m256 magnitude = _mm256_and_ps(_mm256_sub_ps(d, rf), _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
  return _mm256_div_ps(magnitude, rf);
}

// Weights dx ... dx + 7: from the table, or computed when there is none.
MG_AVX2 inline __m256 Weights8(const float* weights, float radius, ptrdiff_t dx, float dySquared) {
  return weights != nullptr ? _mm256_loadu_ps(weights + dx)
                            : BallWeights8(radius, static_cast<int32_t>(dx), dySquared);
}

// FadeWords4 of draw.cpp in eight lanes: every byte times the factor, held
// to 0 ... 255 (max with 0 first gives 0 for NaN, as the four-lane code).
MG_AVX2 inline __m256i FadeWords8(__m256i word, __m256 factor) {
  __m256i result = _mm256_setzero_si256();
  for (int shift = 24; shift >= 0; shift -= 8) {
    const __m256 value = _mm256_min_ps(
        _mm256_max_ps(_mm256_mul_ps(ChannelFloats(word, shift), factor), _mm256_setzero_ps()),
        _mm256_set1_ps(255.0f));
    result = _mm256_or_si256(result, ChannelBits(value, shift));
  }
  return result;
}

MG_AVX2 inline bool AllZero(__m256i empty) { return _mm256_movemask_epi8(empty) == -1; }

// Whether the 32 words from `words` are all zero: a layer is mostly empty,
// and one test for four runs of eight keeps its pass near the memory's pace.
MG_AVX2 inline bool Empty32(const uint32_t* words) {
  const __m256i* at = reinterpret_cast<const __m256i*>(words);
  const __m256i any = _mm256_or_si256(
      _mm256_or_si256(_mm256_loadu_si256(at), _mm256_loadu_si256(at + 1)),
      _mm256_or_si256(_mm256_loadu_si256(at + 2), _mm256_loadu_si256(at + 3)));
  return _mm256_testz_si256(any, any) != 0;
}

// work(i) for the runs of eight from 0 while eight words remain, skipping
// the runs of 32 of `layer` that are all zero (work leaves a zero run as it
// is); returns the first word not worked.
template <typename Work>
MG_AVX2 inline ptrdiff_t EachNonEmptyRun(const uint32_t* layer, ptrdiff_t words, Work work) {
  ptrdiff_t i = 0;
  for (; i + 32 <= words; i += 32) {
    if (Empty32(layer + i)) continue;
    for (ptrdiff_t j = i; j < i + 32; j += 8) work(j);
  }
  for (; i + 8 <= words; i += 8) work(i);
  return i;
}

}  // namespace

MG_AVX2 ptrdiff_t FadeWordsAvx2(uint32_t* pixels, ptrdiff_t words, float factor) {
  const __m256 f = _mm256_set1_ps(factor);
  return EachNonEmptyRun(pixels, words, [&](ptrdiff_t i) MG_AVX2 {
    __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
    const __m256i word = _mm256_loadu_si256(at);
    if (AllZero(_mm256_cmpeq_epi32(word, _mm256_setzero_si256()))) return;
    _mm256_storeu_si256(at, FadeWords8(word, f));
  });
}

MG_AVX2 ptrdiff_t OverlayAndFadeAvx2(uint32_t* to, uint32_t* from, ptrdiff_t words, float factor) {
  const __m256 f = _mm256_set1_ps(factor);
  return EachNonEmptyRun(from, words, [&](ptrdiff_t i) MG_AVX2 {
    __m256i* source = reinterpret_cast<__m256i*>(from + i);
    const __m256i word = _mm256_loadu_si256(source);
    const __m256i empty = _mm256_cmpeq_epi32(word, _mm256_setzero_si256());
    if (AllZero(empty)) return;
    __m256i* at = reinterpret_cast<__m256i*>(to + i);
    _mm256_storeu_si256(at, _mm256_blendv_epi8(word, _mm256_loadu_si256(at), empty));
    _mm256_storeu_si256(source, FadeWords8(word, f));
  });
}

MG_AVX2 ptrdiff_t OverlayAvx2(uint32_t* to, const uint32_t* from, ptrdiff_t words) {
  return EachNonEmptyRun(from, words, [&](ptrdiff_t i) MG_AVX2 {
    const __m256i word = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    const __m256i empty = _mm256_cmpeq_epi32(word, _mm256_setzero_si256());
    if (AllZero(empty)) return;
    __m256i* at = reinterpret_cast<__m256i*>(to + i);
    _mm256_storeu_si256(at, _mm256_blendv_epi8(word, _mm256_loadu_si256(at), empty));
  });
}

bool DrawAvx2Available() { return __builtin_cpu_supports("avx2"); }

MG_AVX2 ptrdiff_t ShadeBallRunAvx2(const float channels[3], float radius, const float* weights,
                                   uint32_t* row, ptrdiff_t wordsFromRow, ptrdiff_t x,
                                   ptrdiff_t first, ptrdiff_t end, ptrdiff_t dy) {
  const float dySquared = static_cast<float>(static_cast<int64_t>(dy) * dy);
  ptrdiff_t dx = first;
  for (; dx + 8 <= end; dx += 8) {
    __m256i* at = reinterpret_cast<__m256i*>(row + (x + dx));
    _mm256_storeu_si256(at, ShadeBallPixels8(channels, Weights8(weights, radius, dx, dySquared), _mm256_loadu_si256(at)));
  }
  if (dx < end && x + dx + 8 <= wordsFromRow) {
    // The last one to seven pixels: eight words worked, the others written
    // back as they were (the weights have padding).
    __m256i* at = reinterpret_cast<__m256i*>(row + (x + dx));
    const __m256i old = _mm256_loadu_si256(at);
    const __m256i shaded = ShadeBallPixels8(channels, Weights8(weights, radius, dx, dySquared), old);
    const __m256i mine = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int32_t>(end - dx)),
                                            _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    _mm256_storeu_si256(at, _mm256_blendv_epi8(old, shaded, mine));
    dx = end;
  }
  return dx;
}

namespace {

constexpr int32_t kSmallBall = 4;

// The shading terms of one radius and colour per weight of its table.
struct BallShadeTerms {
  int32_t radius;  // 0: none yet
  uint32_t colour;
  alignas(32) float keep[kBallShadeWords];
  alignas(32) float lit[3][kBallShadeWords];
  // For the radii up to kSmallBall, whose rows fit eight lanes from
  // dx = 1 - radius: row |dy|'s lanes on the disc.
  alignas(32) int32_t rowLanes[kSmallBall][8];
};

BallShadeTerms gBallTerms{};

// The terms of ShadeBallPixels8 that do not depend on the old word, in the
// same operations: keep = 1 - w and lit = clamp(ch + (255 - ch) * (1.25 * w)) * w * w.
MG_AVX2 void FillBallTerms(const TabledBall& ball, const float channels[3]) {
  const ptrdiff_t count = (ball.radius + 1) * ball.stride + 8;
  for (ptrdiff_t i = 0;; i += 8) {
    if (i + 8 > count) i = count - 8;
    const __m256 w = _mm256_loadu_ps(ball.weights + i);
    _mm256_storeu_ps(gBallTerms.keep + i, _mm256_sub_ps(_mm256_set1_ps(1.0f), w));
    const __m256 lift = _mm256_mul_ps(_mm256_set1_ps(1.25f), w);
    for (int c = 0; c < 3; ++c) {
      __m256 s = _mm256_add_ps(_mm256_set1_ps(channels[c]),
                               _mm256_mul_ps(_mm256_set1_ps(255.0f - channels[c]), lift));
      s = _mm256_min_ps(_mm256_max_ps(s, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
      _mm256_storeu_ps(gBallTerms.lit[c] + i, _mm256_mul_ps(_mm256_mul_ps(s, w), w));
    }
    if (i + 8 == count) break;
  }
  for (ptrdiff_t up = 0; ball.radius <= kSmallBall && up < ball.radius; ++up) {
    for (int32_t i = 0; i < 8; ++i) {
      const int32_t dx = i - (ball.radius - 1);
      const int32_t half = ball.halves[up];
      gBallTerms.rowLanes[up][i] = dx >= -half && dx <= half ? -1 : 0;
    }
  }
  gBallTerms.radius = ball.radius;
  gBallTerms.colour = ball.colour & 0xFFFFFFu;
}

// Eight words shaded with the kept terms from index `at`.
// The values are 0 ... 255: w lies in [0, 1), so old * (1 - w) + 255 * w * w
// stays below 256.
MG_AVX2 inline __m256i ShadeWithTerms8(ptrdiff_t at, __m256i old) {
  const __m256 keep = _mm256_loadu_ps(gBallTerms.keep + at);
  __m256 value[3];
  for (int c = 0; c < 3; ++c) {
    value[c] = _mm256_add_ps(_mm256_mul_ps(ByteFloats(old, 16 - 8 * c), keep),
                             _mm256_loadu_ps(gBallTerms.lit[c] + at));
  }
  return PackChannels(value[0], value[1], value[2]);
}

}  // namespace

MG_AVX2 void DrawTabledBallAvx2(const TabledBall& ball, uint32_t* pixels, ptrdiff_t width,
                                ptrdiff_t words, const BallClip& clip) {
  if (gBallTerms.radius != ball.radius || gBallTerms.colour != (ball.colour & 0xFFFFFFu)) {
    const float channels[3] = {static_cast<float>((ball.colour >> 16) & 0xFFu),
                               static_cast<float>((ball.colour >> 8) & 0xFFu),
                               static_cast<float>(ball.colour & 0xFFu)};
    FillBallTerms(ball, channels);
  }
  const ptrdiff_t r = ball.radius;
  if (r <= kSmallBall && clip.dxFirst == -r && clip.dxEnd == r && clip.dyFirst == -r &&
      clip.dyEnd == r && (clip.y + r - 1) * width + clip.x - r + 9 <= words) {
    // A small ball whole on the surface (row -r has no run): each row one
    // eight-word window from dx = 1 - r, its disc's lanes shaded.
    uint32_t* row = pixels + (clip.y - r + 1) * width + clip.x - r + 1;
    for (ptrdiff_t dy = 1 - r; dy < r; ++dy, row += width) {
      const ptrdiff_t up = dy < 0 ? -dy : dy;
      __m256i* at = reinterpret_cast<__m256i*>(row);
      const __m256i old = _mm256_loadu_si256(at);
      const __m256i mine =
          _mm256_load_si256(reinterpret_cast<const __m256i*>(gBallTerms.rowLanes[up]));
      _mm256_storeu_si256(
          at, _mm256_blendv_epi8(old, ShadeWithTerms8(up * ball.stride + 1, old), mine));
    }
    return;
  }
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (ptrdiff_t dy = clip.dyFirst; dy < clip.dyEnd; ++dy) {
    const ptrdiff_t up = dy < 0 ? -dy : dy;
    const ptrdiff_t half = ball.halves[up];
    const ptrdiff_t first = clip.dxFirst > -half ? clip.dxFirst : -half;
    const ptrdiff_t end = clip.dxEnd < half + 1 ? clip.dxEnd : half + 1;
    if (half < 0 || first >= end) continue;
    const ptrdiff_t rowStart = (clip.y + dy) * width;
    uint32_t* row = pixels + rowStart + clip.x;  // indexed by dx
    const ptrdiff_t terms = up * ball.stride + ball.radius;  // the terms of dx = 0
    ptrdiff_t dx = first;
    for (; dx + 8 <= end; dx += 8) {
      __m256i* at = reinterpret_cast<__m256i*>(row + dx);
      _mm256_storeu_si256(at, ShadeWithTerms8(terms + dx, _mm256_loadu_si256(at)));
    }
    if (dx == end) continue;
    const __m256i mine =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int32_t>(end - dx)), lanes);
    if (rowStart + clip.x + dx + 8 <= words) {
      // The last one to seven words: eight worked, the others written back
      // as they were.
      __m256i* at = reinterpret_cast<__m256i*>(row + dx);
      const __m256i old = _mm256_loadu_si256(at);
      _mm256_storeu_si256(at, _mm256_blendv_epi8(old, ShadeWithTerms8(terms + dx, old), mine));
    } else {
      // At the end of the surface: the words beyond it are neither read nor
      // written.
      int* at = reinterpret_cast<int*>(row + dx);
      const __m256i old = _mm256_maskload_epi32(at, mine);
      _mm256_maskstore_epi32(at, mine, ShadeWithTerms8(terms + dx, old));
    }
  }
}

MG_AVX2 ptrdiff_t BlendRunAvx2(const float weighted[3], float keep, uint32_t* pixels,
                               ptrdiff_t count) {
  const __m256 keeps = _mm256_set1_ps(keep);
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 channels[3] = {_mm256_set1_ps(weighted[0]), _mm256_set1_ps(weighted[1]),
                              _mm256_set1_ps(weighted[2])};
  ptrdiff_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
    const __m256i old = _mm256_loadu_si256(at);
    // 0.5 ... 255.5 + a little: weighted = cI * a and keep = 1 - a, a in [0, 1].
    __m256 value[3];
    for (int c = 0; c < 3; ++c) {
      value[c] = _mm256_add_ps(
          _mm256_add_ps(channels[c], _mm256_mul_ps(ByteFloats(old, 16 - 8 * c), keeps)), half);
    }
    _mm256_storeu_si256(at, PackChannels(value[0], value[1], value[2]));
  }
  return i;
}

#endif  // MG_DRAW_AVX2
