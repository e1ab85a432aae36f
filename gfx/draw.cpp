// DrawBall, FillRectBlend, FadeLayer and OverlayLayer, a run of words at a
// time: the clipping finds each row's run once, then the run is worked four
// words per step with SSE2 (and word by word on other targets and for the
// last words); eight at a time with AVX2 first where the processor has it
// (draw_avx2.cpp). The arithmetic is the one of draw_reference.cpp, operation
// for operation: the same float operations in the same order, never fused,
// so every byte is the same. Every index lies on the surface.
#include "gfx/draw.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) && !defined(MG_SCALAR_DRAW)
#include <emmintrin.h>
#define MG_DRAW_SSE2 1
#endif

#include "base/float_math.h"
#include "gfx/draw_avx2.h"

namespace {

// Words of a surface; 0 when its size is not positive. Word counts and
// indices are of the machine's width: every one lies on a surface, which
// the address space holds (64-bit arithmetic would cost 32-bit x86 both
// size and time).
ptrdiff_t WordCount(const Surface* surface) {
  if (surface->width <= 0 || surface->height <= 0) return 0;
  return static_cast<ptrdiff_t>(surface->width) * surface->height;
}

uint32_t Channel(uint32_t word, int shift) { return (word >> shift) & 0xFFu; }

#if defined(MG_DRAW_SSE2)
__m128 ChannelFloats(__m128i words, int shift) {
  return _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(words, shift), _mm_set1_epi32(0xFF)));
}

// Truncates (the values are 0 ... 255.5) and keeps the low byte in place.
__m128i ChannelBits(__m128 value, int shift) {
#if defined(__wasm_simd128__)
  // The browser's own truncation (Emscripten's SSE2 one goes value by value);
  // the same for these values.
  const __m128i whole = wasm_i32x4_trunc_sat_f32x4(value);
#else
  const __m128i whole = _mm_cvttps_epi32(value);
#endif
  return _mm_slli_epi32(_mm_and_si128(whole, _mm_set1_epi32(0xFF)), shift);
}

// The last n = 1 ... 3 words of a run in four lanes (the others 0), and
// back: the lanes work on each word alone, so a run's last words take the
// same four-lane steps as the others (one copy of the arithmetic in the
// program), never touching the words beyond the run.
__m128i LoadTail(const uint32_t* words, ptrdiff_t n) {
  alignas(16) uint32_t lanes[4] = {0, 0, 0, 0};
  for (ptrdiff_t i = 0; i < n; ++i) lanes[i] = words[i];
  return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
}

void StoreTail(uint32_t* words, ptrdiff_t n, __m128i value) {
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), value);
  for (ptrdiff_t i = 0; i < n; ++i) words[i] = lanes[i];
}
#endif

#if defined(MG_DRAW_AVX2)
// 1: eight words at a time (AVX2), 0: four; -1: not chosen yet (the
// widest the processor runs).
std::atomic<int8_t> gWideDrawing{-1};

bool WideDrawingChosen() {
  int8_t wide = gWideDrawing.load(std::memory_order_relaxed);
  if (wide < 0) {
    wide = DrawAvx2Available() ? 1 : 0;
    gWideDrawing.store(wide, std::memory_order_relaxed);
  }
  return wide != 0;
}
#endif

// ---- DrawBall ---------------------------------------------------------------

struct BallShade {
  float radius;
  float channels[3];  // R, G, B of the colour
};

// The weight w = |d - r| / r of the offset (dx, dy), d = sqrt(dx^2 + dy^2 + 1).
float BallWeight(float rf, int64_t dx, int64_t dy) {
  float sum = static_cast<float>(dx * dx) + static_cast<float>(dy * dy) + 1.0f;
  float d = SqrtInDouble(sum);
  return std::fabs(d - rf) / rf;
}

// One pixel of the ball with weight w over the word old.
uint32_t ShadeBallPixel(const BallShade& ball, float w, uint32_t old) {
  uint32_t result = 0;
  for (int c = 0; c < 3; ++c) {
    float ch = ball.channels[c];
    float s = ch + (255.0f - ch) * (1.25f * w);
    if (s < 0.0f) s = 0.0f;
    if (s > 255.0f) s = 255.0f;
    int shift = 16 - 8 * c;
    float oldChannel = static_cast<float>(Channel(old, shift));
    uint32_t value = static_cast<uint32_t>(oldChannel * (1.0f - w) + s * w * w);
    result |= (value & 0xFFu) << shift;
  }
  return result;
}

// The weights of every offset of the small radii, computed once: row |dy|
// of radius r holds dx = -r ... r and three words of padding, so four
// lanes can always be read (eight: the next row's words, and eight more at
// the end).
constexpr int32_t kTabledRadius = 24;

constexpr size_t BallTableStride(int32_t r) { return static_cast<size_t>(2 * r + 4); }

constexpr size_t BallTableStart(int32_t r) {
  size_t start = 0;
  for (int32_t q = 1; q < r; ++q) start += static_cast<size_t>(q + 1) * BallTableStride(q);
  return start;
}

// Eight words past the last row: the eight-lane runs read eight weights.
float gBallWeights[BallTableStart(kTabledRadius + 1) + 8];
#if defined(MG_DRAW_AVX2)
static_assert((kTabledRadius + 1) * BallTableStride(kTabledRadius) + 8 <= kBallShadeWords);
#endif
// Per radius and |dy| the largest |dx| of the disc's run, or -1 for none.
int32_t gBallRuns[kTabledRadius + 1][kTabledRadius + 1];
bool gBallWeightsReady = false;

int64_t LargestRootBelow(int64_t limit);

// The largest |dx| with dx*dx + dy*dy < r*r, or -1 when the row has none.
int64_t BallRunHalf(int64_t radius, int64_t dy) {
  const int64_t limit = radius * radius - dy * dy;
  return limit <= 0 ? -1 : LargestRootBelow(limit);
}

// Once, at startup: small rather than fast.
[[gnu::cold]] void FillBallWeights() {
  for (int32_t r = 1; r <= kTabledRadius; ++r) {
    float* table = gBallWeights + BallTableStart(r);
    for (int64_t dy = 0; dy <= r; ++dy) {
      float* row = table + dy * static_cast<int64_t>(BallTableStride(r));
      for (int64_t dx = -r; dx <= r; ++dx) row[dx + r] = BallWeight(static_cast<float>(r), dx, dy);
      gBallRuns[r][dy] = static_cast<int32_t>(BallRunHalf(r, dy));
    }
  }
  gBallWeightsReady = true;
}

// Row dy's weights of radius r, indexed by dx + r; null when not tabled.
const float* BallWeightRow(int32_t r, ptrdiff_t dy) {
  if (r > kTabledRadius) return nullptr;
  if (!gBallWeightsReady) FillBallWeights();
  const ptrdiff_t up = dy < 0 ? -dy : dy;
  return gBallWeights + BallTableStart(r) + up * static_cast<ptrdiff_t>(BallTableStride(r));
}

#if defined(MG_DRAW_SSE2)
// The ball's constants in every lane, made once per ball.
struct BallLanes {
  __m128 channel[3];
  __m128 toWhite[3];  // 255 - channel
  __m128 one;
  __m128 liftFactor;  // 1.25
  __m128 top;         // 255
};

BallLanes MakeBallLanes(const BallShade& ball) {
  BallLanes lanes{};
  for (int c = 0; c < 3; ++c) {
    lanes.channel[c] = _mm_set1_ps(ball.channels[c]);
    lanes.toWhite[c] = _mm_set1_ps(255.0f - ball.channels[c]);
  }
  lanes.one = _mm_set1_ps(1.0f);
  lanes.liftFactor = _mm_set1_ps(1.25f);
  lanes.top = _mm_set1_ps(255.0f);
  return lanes;
}

// Four pixels with the weights w over the words old.
__m128i ShadeBallPixels4(const BallLanes& ball, __m128 w, __m128i old) {
  const __m128 keep = _mm_sub_ps(ball.one, w);
  const __m128 lift = _mm_mul_ps(ball.liftFactor, w);
  __m128i result = _mm_setzero_si128();
  for (int c = 0; c < 3; ++c) {
    __m128 s = _mm_add_ps(ball.channel[c], _mm_mul_ps(ball.toWhite[c], lift));
    s = _mm_min_ps(_mm_max_ps(s, _mm_setzero_ps()), ball.top);
    const int shift = 16 - 8 * c;
    const __m128 value =
        _mm_add_ps(_mm_mul_ps(ChannelFloats(old, shift), keep), _mm_mul_ps(_mm_mul_ps(s, w), w));
    result = _mm_or_si128(result, ChannelBits(value, shift));
  }
  return result;
}
#endif

#if defined(MG_DRAW_SSE2)
// Offsets up to this size keep dx*dx in 32 bits and exact in a float.
constexpr float kBallLaneLimit = 4096.0f;

// The weights of offsets dx ... dx + 3 of a row (BallWeight in four lanes,
// for the radii that have no table).
__m128 BallWeights4(float radius, int32_t dx, float dySquared) {
  const __m128i offsets = _mm_add_epi32(_mm_set1_epi32(dx), _mm_set_epi32(3, 2, 1, 0));
  // dx*dx for |dx| < 2^15 from the 16-bit products' low and high halves.
  const __m128i o16 = _mm_packs_epi32(offsets, offsets);
  const __m128i squares =
      _mm_unpacklo_epi16(_mm_mullo_epi16(o16, o16), _mm_mulhi_epi16(o16, o16));
  const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_cvtepi32_ps(squares), _mm_set1_ps(dySquared)),
                                _mm_set1_ps(1.0f));
  const __m128d rootLow = _mm_sqrt_pd(_mm_cvtps_pd(sum));
  const __m128d rootHigh = _mm_sqrt_pd(_mm_cvtps_pd(_mm_movehl_ps(sum, sum)));
  const __m128 d = _mm_movelh_ps(_mm_cvtpd_ps(rootLow), _mm_cvtpd_ps(rootHigh));
  const __m128 rf = _mm_set1_ps(radius);
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  return _mm_div_ps(_mm_and_ps(_mm_sub_ps(d, rf), absMask), rf);
}
#endif

// Pixels dx = first ... end - 1 of row dy, at row[x + dx].
// wordsFromRow: the surface's words from the row's start to its end.
void ShadeBallRun(const BallShade& ball, [[maybe_unused]] const void* lanes, int32_t r,
                  uint32_t* row, [[maybe_unused]] ptrdiff_t wordsFromRow, ptrdiff_t x,
                  ptrdiff_t first, ptrdiff_t end, ptrdiff_t dy) {
  const float* weights = BallWeightRow(r, dy);
  if (weights != nullptr) weights += r;  // indexed by dx
  ptrdiff_t dx = first;
#if defined(MG_DRAW_SSE2)
  if (weights != nullptr || ball.radius <= kBallLaneLimit) {
    const BallLanes& shade = *static_cast<const BallLanes*>(lanes);
    const float dySquared = static_cast<float>(static_cast<int64_t>(dy) * dy);
    auto weights4 = [&](ptrdiff_t at) {
      return weights != nullptr ? _mm_loadu_ps(weights + at)
                                : BallWeights4(ball.radius, static_cast<int32_t>(at), dySquared);
    };
#if defined(MG_DRAW_AVX2)
    if (WideDrawingChosen()) {
      dx = ShadeBallRunAvx2(ball.channels, ball.radius, weights, row, wordsFromRow, x, dx, end, dy);
      if (dx == end) return;
    }
#endif
    for (; dx + 4 <= end; dx += 4) {
      __m128i* at = reinterpret_cast<__m128i*>(row + (x + dx));
      _mm_storeu_si128(at, ShadeBallPixels4(shade, weights4(dx), _mm_loadu_si128(at)));
    }
    if (dx < end && x + dx + 4 <= wordsFromRow) {
      // The last one to three pixels: four words worked, the others written
      // back as they were (the weights have padding).
      __m128i* at = reinterpret_cast<__m128i*>(row + (x + dx));
      const __m128i old = _mm_loadu_si128(at);
      const __m128i shaded = ShadeBallPixels4(shade, weights4(dx), old);
      const __m128i mine =
          _mm_cmpgt_epi32(_mm_set1_epi32(static_cast<int32_t>(end - dx)), _mm_set_epi32(3, 2, 1, 0));
      _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(mine, shaded), _mm_andnot_si128(mine, old)));
    } else if (dx < end) {
      // At the end of the surface: through a copy, never touching words
      // beyond the run.
      alignas(16) uint32_t words[4] = {0, 0, 0, 0};
      const ptrdiff_t n = end - dx;  // 1 ... 3: a plain loop, no call
      for (ptrdiff_t i = 0; i < n; ++i) words[i] = row[x + dx + i];
      const __m128i shaded = ShadeBallPixels4(shade, weights4(dx),
                                              _mm_load_si128(reinterpret_cast<__m128i*>(words)));
      _mm_store_si128(reinterpret_cast<__m128i*>(words), shaded);
      for (ptrdiff_t i = 0; i < n; ++i) row[x + dx + i] = words[i];
    }
    return;
  }
#endif
  for (; dx < end; ++dx) {
    const float w = weights != nullptr ? weights[dx] : BallWeight(ball.radius, dx, dy);
    row[x + dx] = ShadeBallPixel(ball, w, row[x + dx]);
  }
}

// The largest m >= 0 with m*m < limit (limit >= 1).
int64_t LargestRootBelow(int64_t limit) {
  int64_t m = static_cast<int64_t>(std::sqrt(static_cast<double>(limit)));
  while (m > 0 && m * m >= limit) --m;
  while ((m + 1) * (m + 1) < limit) ++m;
  return m;
}

// ---- FillRectBlend ----------------------------------------------------------

// A row's blend: cI * a for R, G and B, and 1 - a.
struct RowBlend {
  float weighted[3];
  float keep;
};

[[maybe_unused]] uint32_t BlendPixel(const RowBlend& blend, uint32_t old) {
  uint32_t result = 0;
  for (int c = 0; c < 3; ++c) {
    const int shift = 16 - 8 * c;
    const float oldChannel = static_cast<float>(Channel(old, shift));
    const uint32_t value =
        static_cast<uint32_t>(blend.weighted[c] + oldChannel * blend.keep + 0.5f);
    result |= (value & 0xFFu) << shift;
  }
  return result;
}

void BlendRun(const RowBlend& blend, uint32_t* pixels, ptrdiff_t count) {
  ptrdiff_t i = 0;
#if defined(MG_DRAW_AVX2)
  if (WideDrawingChosen()) i = BlendRunAvx2(blend.weighted, blend.keep, pixels, count);
#endif
#if defined(MG_DRAW_SSE2)
  const __m128 keep = _mm_set1_ps(blend.keep);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 weighted[3] = {_mm_set1_ps(blend.weighted[0]), _mm_set1_ps(blend.weighted[1]),
                              _mm_set1_ps(blend.weighted[2])};
  auto blend4 = [&](__m128i old) {
    __m128i result = _mm_setzero_si128();
    for (int c = 0; c < 3; ++c) {
      const int shift = 16 - 8 * c;
      const __m128 value =
          _mm_add_ps(_mm_add_ps(weighted[c], _mm_mul_ps(ChannelFloats(old, shift), keep)), half);
      result = _mm_or_si128(result, ChannelBits(value, shift));
    }
    return result;
  };
  for (; i + 4 <= count; i += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
    _mm_storeu_si128(at, blend4(_mm_loadu_si128(at)));
  }
  if (i < count) StoreTail(pixels + i, count - i, blend4(LoadTail(pixels + i, count - i)));
#else
  for (; i < count; ++i) pixels[i] = BlendPixel(blend, pixels[i]);
#endif
}

void FillRun(uint32_t* pixels, ptrdiff_t count, uint32_t word) {
  for (ptrdiff_t i = 0; i < count; ++i) pixels[i] = word;
}

// ---- FadeLayer --------------------------------------------------------------

[[maybe_unused]] uint32_t FadeWord(uint32_t word, float factor) {
  if (word == 0) return 0;
  uint32_t result = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    float value = static_cast<float>(Channel(word, shift)) * factor;
    // Factors outside 0 ... 1 are kept to a byte instead of spilling over.
    if (!(value > 0.0f)) value = 0.0f;
    if (value > 255.0f) value = 255.0f;
    result |= static_cast<uint32_t>(value) << shift;
  }
  return result;
}

}  // namespace

void PrepareDrawing() {
  if (!gBallWeightsReady) FillBallWeights();
#if defined(MG_DRAW_AVX2)
  WideDrawingChosen();
#endif
}

#if defined(MG_DRAW_AVX2)
bool SetWideDrawing(bool wide) {
  if (wide && !DrawAvx2Available()) return false;
  gWideDrawing.store(wide ? 1 : 0, std::memory_order_relaxed);
  return true;
}

bool WideDrawing() { return WideDrawingChosen(); }
#else
bool SetWideDrawing(bool wide) { return !wide; }
bool WideDrawing() { return false; }
#endif

void DrawBall(Surface* target, int32_t x, int32_t y, int32_t r, uint32_t colour) {
  const ptrdiff_t words = WordCount(target);
  if (r <= 0 || words == 0) return;
  const int64_t radius = r;
  // Only the offsets that land on the surface are visited.
  int64_t dyFirst = -radius, dyEnd = radius;
  if (y + dyFirst < 0) dyFirst = -static_cast<int64_t>(y);
  if (y + dyEnd > target->height) dyEnd = static_cast<int64_t>(target->height) - y;
  int64_t dxFirst = -radius, dxEnd = radius;
  if (x + dxFirst < 0) dxFirst = -static_cast<int64_t>(x);
  if (x + dxEnd > target->width) dxEnd = static_cast<int64_t>(target->width) - x;
  if (dxFirst >= dxEnd || dyFirst >= dyEnd) return;

#if defined(MG_DRAW_AVX2)
  if (r <= kTabledRadius && WideDrawingChosen()) {
    if (!gBallWeightsReady) FillBallWeights();
    const TabledBall tabled{gBallWeights + BallTableStart(r), gBallRuns[r],
                            static_cast<ptrdiff_t>(BallTableStride(r)), r, colour};
    const BallClip clip{x, y, static_cast<ptrdiff_t>(dxFirst), static_cast<ptrdiff_t>(dxEnd),
                        static_cast<ptrdiff_t>(dyFirst), static_cast<ptrdiff_t>(dyEnd)};
    DrawTabledBallAvx2(tabled, target->pixels, target->width, words, clip);
    return;
  }
#endif

  const BallShade ball{
      static_cast<float>(r),
      {static_cast<float>(Channel(colour, 16)), static_cast<float>(Channel(colour, 8)),
       static_cast<float>(Channel(colour, 0))}};
#if defined(MG_DRAW_SSE2)
  const BallLanes lanes = MakeBallLanes(ball);
  const void* ballLanes = &lanes;
#else
  const void* ballLanes = nullptr;
#endif
  if (r <= kTabledRadius && !gBallWeightsReady) FillBallWeights();
  // The clipped offsets are below r in size and land on the surface: from
  // here on they fit the machine's width.
  const ptrdiff_t dxStart = static_cast<ptrdiff_t>(dxFirst);
  const ptrdiff_t dxStop = static_cast<ptrdiff_t>(dxEnd);
  const ptrdiff_t dyStop = static_cast<ptrdiff_t>(dyEnd);
  for (ptrdiff_t dy = static_cast<ptrdiff_t>(dyFirst); dy < dyStop; ++dy) {
    // The disc's run of this row: dx*dx < r*r - dy*dy.
    const ptrdiff_t half = static_cast<ptrdiff_t>(
        r <= kTabledRadius ? gBallRuns[r][dy < 0 ? -dy : dy] : BallRunHalf(radius, dy));
    if (half < 0) continue;
    const ptrdiff_t first = dxStart > -half ? dxStart : -half;
    const ptrdiff_t end = dxStop < half + 1 ? dxStop : half + 1;
    if (first >= end) continue;
    const ptrdiff_t rowStart = (y + dy) * static_cast<ptrdiff_t>(target->width);
    ShadeBallRun(ball, ballLanes, r, target->pixels + rowStart, words - rowStart, x, first, end,
                 dy);
  }
}

void FillRectBlend(Surface* target, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                   uint32_t colourStart, uint32_t colourEnd, int drawBorder,
                   uint32_t borderColour) {
  const ptrdiff_t words = WordCount(target);
  if (words == 0) return;
  const uint32_t rowEnd = y + h;  // unsigned, as the loop bounds are
  const uint32_t columnEnd = x + w;
  if (columnEnd <= x) return;  // no column passes the bound
  const int64_t columns = columnEnd - x;
  const int a0 = static_cast<int>(Channel(colourStart, 24));
  const int a1 = static_cast<int>(Channel(colourEnd, 24));
  for (uint32_t row = y; row < rowEnd; ++row) {
    // The row's words run on past its right edge into the next row; they
    // stop at the end of the buffer, and so does every later row.
    const int64_t first = static_cast<int64_t>(row) * target->width + x;
    if (first >= words) break;
    const bool wholeRow = first + columns <= words;  // the last column is on the buffer
    const ptrdiff_t count = static_cast<ptrdiff_t>(wholeRow ? columns : words - first);
    uint32_t* pixels = target->pixels + first;
    const bool borderRow = row == y || row == rowEnd - 1;
    if (drawBorder != 0 && borderRow) {
      FillRun(pixels, count, borderColour);
      continue;
    }
    const uint32_t k = row - y;
    const float t = static_cast<float>(k) / static_cast<float>(h);
    const float a = (static_cast<float>(a1 - a0) * t + static_cast<float>(a0)) / 255.0f;
    RowBlend blend{{0.0f, 0.0f, 0.0f}, 1.0f - a};
    for (int c = 0; c < 3; ++c) {
      const int shift = 16 - 8 * c;
      const int c0 = static_cast<int>(Channel(colourStart, shift));
      const int c1 = static_cast<int>(Channel(colourEnd, shift));
      const uint32_t cI = static_cast<uint32_t>(static_cast<int32_t>(
                              static_cast<float>(c1 - c0) * t + static_cast<float>(c0))) &
                          0xFFu;
      blend.weighted[c] = static_cast<float>(cI) * a;
    }
    ptrdiff_t inner = 0, innerEnd = count;
    if (drawBorder != 0) {
      pixels[0] = borderColour;
      inner = 1;
      if (wholeRow && count > 1) {
        innerEnd = count - 1;
        pixels[innerEnd] = borderColour;
      }
    }
    if (innerEnd > inner) BlendRun(blend, pixels + inner, innerEnd - inner);
  }
}

namespace {

#if defined(MG_DRAW_SSE2)
// FadeWord in four lanes. A zero word gives zero for every factor (its
// bytes become 0 or NaN, and NaN is kept to 0).
__m128i FadeWords4(__m128i word, __m128 factor) {
  __m128i result = _mm_setzero_si128();
  for (int shift = 24; shift >= 0; shift -= 8) {
    // max(v, 0) gives 0 for NaN, as the test !(v > 0) does.
    const __m128 value = _mm_min_ps(
        _mm_max_ps(_mm_mul_ps(ChannelFloats(word, shift), factor), _mm_setzero_ps()),
        _mm_set1_ps(255.0f));
    result = _mm_or_si128(result, ChannelBits(value, shift));
  }
  return result;
}
#endif

void FadeWords(uint32_t* pixels, ptrdiff_t words, float factor) {
  ptrdiff_t i = 0;
#if defined(MG_DRAW_AVX2)
  if (WideDrawingChosen()) i = FadeWordsAvx2(pixels, words, factor);
#endif
#if defined(MG_DRAW_SSE2)
  const __m128 f = _mm_set1_ps(factor);
  for (; i + 4 <= words; i += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
    const __m128i word = _mm_loadu_si128(at);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(word, _mm_setzero_si128())) == 0xFFFF) continue;
    _mm_storeu_si128(at, FadeWords4(word, f));
  }
  if (i < words) StoreTail(pixels + i, words - i, FadeWords4(LoadTail(pixels + i, words - i), f));
#else
  for (; i < words; ++i) pixels[i] = FadeWord(pixels[i], factor);
#endif
}

}  // namespace

void FadeLayer(Surface* target, float factor) {
  FadeWords(target->pixels, WordCount(target), factor);
}

void OverlayAndFadeLayer(Surface* target, Surface* layer, float factor) {
  const ptrdiff_t words = WordCount(layer);
  ptrdiff_t shared = WordCount(target);
  if (shared > words) shared = words;
  uint32_t* from = layer->pixels;
  uint32_t* to = target->pixels;
  ptrdiff_t i = 0;
#if defined(MG_DRAW_AVX2)
  if (WideDrawingChosen()) i = OverlayAndFadeAvx2(to, from, shared, factor);
#endif
#if defined(MG_DRAW_SSE2)
  const __m128 f = _mm_set1_ps(factor);
  for (; i + 4 <= shared; i += 4) {
    __m128i* source = reinterpret_cast<__m128i*>(from + i);
    const __m128i word = _mm_loadu_si128(source);
    const __m128i empty = _mm_cmpeq_epi32(word, _mm_setzero_si128());
    if (_mm_movemask_epi8(empty) == 0xFFFF) continue;
    __m128i* at = reinterpret_cast<__m128i*>(to + i);
    const __m128i kept = _mm_and_si128(empty, _mm_loadu_si128(at));
    _mm_storeu_si128(at, _mm_or_si128(kept, _mm_andnot_si128(empty, word)));
    _mm_storeu_si128(source, FadeWords4(word, f));
  }
  // The last words: an empty word keeps the target's and fades to itself.
  if (i < shared) {
    const ptrdiff_t n = shared - i;
    const __m128i word = LoadTail(from + i, n);
    const __m128i empty = _mm_cmpeq_epi32(word, _mm_setzero_si128());
    const __m128i kept = _mm_and_si128(empty, LoadTail(to + i, n));
    StoreTail(to + i, n, _mm_or_si128(kept, _mm_andnot_si128(empty, word)));
    StoreTail(from + i, n, FadeWords4(word, f));
  }
#else
  for (; i < shared; ++i) {
    if (from[i] == 0) continue;
    to[i] = from[i];
    from[i] = FadeWord(from[i], factor);
  }
#endif
  // Layer words beyond the target are only faded.
  FadeWords(from + shared, words - shared, factor);
}

void OverlayLayer(Surface* target, const Surface* layer) {
  ptrdiff_t words = WordCount(layer);
  const ptrdiff_t targetWords = WordCount(target);
  if (words > targetWords) words = targetWords;
  const uint32_t* from = layer->pixels;
  uint32_t* to = target->pixels;
  ptrdiff_t i = 0;
#if defined(MG_DRAW_AVX2)
  if (WideDrawingChosen()) i = OverlayAvx2(to, from, words);
#endif
#if defined(MG_DRAW_SSE2)
  for (; i + 4 <= words; i += 4) {
    const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i empty = _mm_cmpeq_epi32(word, _mm_setzero_si128());
    if (_mm_movemask_epi8(empty) == 0xFFFF) continue;
    __m128i* at = reinterpret_cast<__m128i*>(to + i);
    const __m128i kept = _mm_and_si128(empty, _mm_loadu_si128(at));
    _mm_storeu_si128(at, _mm_or_si128(kept, _mm_andnot_si128(empty, word)));
  }
#endif
  for (; i < words; ++i) {
    if (from[i] != 0) to[i] = from[i];
  }
}
