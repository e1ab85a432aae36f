// The 21-tap box blur of a surface rectangle with running sums: each pass
// keeps the R, G and B sums of the taps and moves them one step at a time
// (one row in, one row out; one word in, one word out). The sums are
// integers, so every average is exactly the one of adding the 21 taps anew.
// Rectangles that do not lie inside the surface take the reference steps.
// Indices are of the machine's width (every one lies on the surface; 64-bit
// arithmetic would cost 32-bit x86 size and time).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) && !defined(MG_SCALAR_DRAW)
#include <emmintrin.h>
#define MG_BLUR_SSE2 1
#endif

#include "gfx/box_blur_avx2.h"
#include "gfx/draw.h"
#include "gfx/draw_reference.h"

namespace {

constexpr ptrdiff_t kReach = 10;  // taps on each side of the centre
constexpr uint32_t kMaxTaps = 2 * kReach + 1;

// x / n for x <= 255 n as (x * multiplier) >> (16 + shift), with a
// multiplier below 2^16 so that SSE2's 16-bit high multiply can use it.
struct Reciprocal {
  uint32_t multiplier;
  uint32_t shift;
};

constexpr Reciprocal MakeReciprocal(uint32_t n) {
  for (uint32_t shift = 0; shift < 16; ++shift) {
    const uint32_t multiplier = (1u << (16 + shift)) / n + 1;
    if (multiplier > 0xFFFFu) break;
    bool exact = true;
    for (uint32_t x = 0; x <= 255 * n && exact; ++x) {
      exact = ((x * multiplier) >> (16 + shift)) == x / n;
    }
    if (exact) return Reciprocal{multiplier, shift};
  }
  return Reciprocal{0, 0};  // none: only n = 1, which needs no division
}

struct ReciprocalTable {
  Reciprocal of[kMaxTaps + 1];
};

constexpr ReciprocalTable MakeReciprocalTable() {
  ReciprocalTable table{};
  for (uint32_t n = 2; n <= kMaxTaps; ++n) table.of[n] = MakeReciprocal(n);
  return table;
}

constexpr ReciprocalTable kReciprocals = MakeReciprocalTable();

constexpr bool EveryDivisorHasAReciprocal() {
  for (uint32_t n = 2; n <= kMaxTaps; ++n) {
    if (kReciprocals.of[n].multiplier == 0) return false;
  }
  return true;
}
static_assert(EveryDivisorHasAReciprocal());

uint32_t DivideSum(uint32_t sum, uint32_t taps) {
  if (taps <= 1) return sum;
  const Reciprocal& r = kReciprocals.of[taps];
  return (sum * r.multiplier) >> (16 + r.shift);
}

uint32_t AverageWord(uint32_t r, uint32_t g, uint32_t b, uint32_t taps) {
  return 0xFF000000u | DivideSum(r, taps) << 16 | DivideSum(g, taps) << 8 | DivideSum(b, taps);
}

// The work buffer, kept between calls so the frame loop allocates only on
// the first blur (and when a larger rectangle comes).
uint32_t* gBlurBuffer = nullptr;
size_t gBlurCapacity = 0;

uint32_t* BlurBuffer(size_t words) {
  if (words <= gBlurCapacity) return gBlurBuffer;
  uint32_t* grown = static_cast<uint32_t*>(std::malloc(words * sizeof(uint32_t)));
  if (grown == nullptr) return nullptr;
  std::free(gBlurBuffer);
  gBlurBuffer = grown;
  gBlurCapacity = words;
  return grown;
}

// The area the passes work on: columns x0 ... x0 + cols - 1 and rows
// y0 ... y0 + rows - 1, all on the surface.
struct BlurArea {
  uint32_t* pixels;
  ptrdiff_t width;
  ptrdiff_t height;
  ptrdiff_t x0;
  ptrdiff_t y0;
  ptrdiff_t cols;
  ptrdiff_t rows;
};

// Rows y - 10 ... y + 10 that exist.
uint32_t RowTaps(const BlurArea& a, ptrdiff_t y) {
  const ptrdiff_t first = y - kReach < 0 ? 0 : y - kReach;
  const ptrdiff_t end = y + kReach + 1 > a.height ? a.height : y + kReach + 1;
  return static_cast<uint32_t>(end - first);
}

// Vertical pass of one column, into out (stride cols).
void BlurColumn(const BlurArea& a, ptrdiff_t column, uint32_t* out) {
  uint32_t r = 0, g = 0, b = 0;
  auto add = [&](ptrdiff_t row, int sign) {
    const uint32_t word = a.pixels[row * a.width + column];
    const uint32_t s = static_cast<uint32_t>(sign);
    r += s * ((word >> 16) & 0xFFu);
    g += s * ((word >> 8) & 0xFFu);
    b += s * (word & 0xFFu);
  };
  for (ptrdiff_t row = a.y0 - kReach; row <= a.y0 + kReach; ++row) {
    if (row >= 0 && row < a.height) add(row, 1);
  }
  for (ptrdiff_t k = 0; k < a.rows; ++k) {
    const ptrdiff_t y = a.y0 + k;
    out[k * a.cols] = AverageWord(r, g, b, RowTaps(a, y));
    if (y + kReach + 1 < a.height) add(y + kReach + 1, 1);
    if (y - kReach >= 0) add(y - kReach, -1);
  }
}

#if defined(MG_BLUR_SSE2)
// The R, G and B bytes of eight words as 16-bit lanes.
struct Channels8 {
  __m128i r;
  __m128i g;
  __m128i b;
};

Channels8 LoadChannels8(const uint32_t* words) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4));
  const __m128i byte = _mm_set1_epi32(0xFF);
  return Channels8{_mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, 16), byte),
                                   _mm_and_si128(_mm_srli_epi32(high, 16), byte)),
                   _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, 8), byte),
                                   _mm_and_si128(_mm_srli_epi32(high, 8), byte)),
                   _mm_packs_epi32(_mm_and_si128(low, byte), _mm_and_si128(high, byte))};
}

__m128i DivideSums8(__m128i sums, uint32_t taps) {
  if (taps <= 1) return sums;
  const Reciprocal& r = kReciprocals.of[taps];
  const __m128i high = _mm_mulhi_epu16(sums, _mm_set1_epi16(static_cast<int16_t>(r.multiplier)));
  return _mm_srl_epi16(high, _mm_cvtsi32_si128(static_cast<int>(r.shift)));
}

void StoreAverages8(const Channels8& sums, uint32_t taps, uint32_t* out) {
  const __m128i r = DivideSums8(sums.r, taps);
  const __m128i g = DivideSums8(sums.g, taps);
  const __m128i b = DivideSums8(sums.b, taps);
  const __m128i greenBlue = _mm_or_si128(b, _mm_slli_epi16(g, 8));
  const __m128i alphaRed = _mm_or_si128(r, _mm_set1_epi16(static_cast<int16_t>(0xFF00)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(greenBlue, alphaRed));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(greenBlue, alphaRed));
}

// Vertical pass of the eight columns from column (sums of at most 21 bytes
// fit 16-bit lanes).
void BlurColumns8(const BlurArea& a, ptrdiff_t column, uint32_t* out) {
  Channels8 sums{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
  auto add = [&](ptrdiff_t row) {
    const Channels8 c = LoadChannels8(a.pixels + row * a.width + column);
    sums.r = _mm_add_epi16(sums.r, c.r);
    sums.g = _mm_add_epi16(sums.g, c.g);
    sums.b = _mm_add_epi16(sums.b, c.b);
  };
  auto subtract = [&](ptrdiff_t row) {
    const Channels8 c = LoadChannels8(a.pixels + row * a.width + column);
    sums.r = _mm_sub_epi16(sums.r, c.r);
    sums.g = _mm_sub_epi16(sums.g, c.g);
    sums.b = _mm_sub_epi16(sums.b, c.b);
  };
  for (ptrdiff_t row = a.y0 - kReach; row <= a.y0 + kReach; ++row) {
    if (row >= 0 && row < a.height) add(row);
  }
  for (ptrdiff_t k = 0; k < a.rows; ++k) {
    const ptrdiff_t y = a.y0 + k;
    StoreAverages8(sums, RowTaps(a, y), out + k * a.cols);
    if (y + kReach + 1 < a.height) add(y + kReach + 1);
    if (y - kReach >= 0) subtract(y - kReach);
  }
}
#endif

#if defined(MG_DRAW_AVX2)
constexpr BlurDivisors MakeBlurDivisors() {
  BlurDivisors d{};
  for (uint32_t n = 2; n <= kMaxTaps; ++n) {
    d.multiplier[n] = static_cast<uint16_t>(kReciprocals.of[n].multiplier);
    d.shift[n] = static_cast<uint8_t>(kReciprocals.of[n].shift);
  }
  return d;
}
constexpr BlurDivisors kBlurDivisors = MakeBlurDivisors();
#endif

// Vertical pass: every pixel of the area, from the 21 rows around it.
void BlurVertically(const BlurArea& a, uint32_t* out) {
  ptrdiff_t c = 0;
#if defined(MG_DRAW_AVX2)
  // Sixteen columns at a time where the processor has AVX2, the last group
  // overlapping the one before as below.
  if (a.cols >= 16 && WideDrawing()) {
    for (;; c += 16) {
      if (c + 16 > a.cols) c = a.cols - 16;
      BlurColumns16Avx2(a.pixels, a.width, a.height, a.x0 + c, a.y0, a.rows, kBlurDivisors, out + c,
                        a.cols);
      if (c + 16 == a.cols) break;
    }
    return;
  }
#endif
#if defined(MG_BLUR_SSE2)
  // Eight columns at a time; the last group may overlap the one before
  // (it computes the same words again).
  if (a.cols >= 8) {
    for (;; c += 8) {
      if (c + 8 > a.cols) c = a.cols - 8;
      BlurColumns8(a, a.x0 + c, out + c);
      if (c + 8 == a.cols) break;
    }
    return;
  }
#endif
  for (; c < a.cols; ++c) BlurColumn(a, a.x0 + c, out + c);
}

#if defined(MG_BLUR_SSE2)
// The last lane of eight 16-bit lanes, in every lane.
__m128i LastLane8(__m128i v) {
  const __m128i high = _mm_shufflehi_epi16(v, _MM_SHUFFLE(3, 3, 3, 3));
  return _mm_unpackhi_epi64(high, high);
}

// Each lane plus all lanes before it.
__m128i RunningTotal8(__m128i v) {
  v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
  v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
  return _mm_add_epi16(v, _mm_slli_si128(v, 8));
}

// The horizontal pass of one row whose taps all lie on the surface (from
// start - 11 to start + cols + 9): the window's sum moves by word i + 10 in
// and word i - 11 out, so eight sums at a time are the last sum plus the
// running total of eight such differences (exact in 16 bits: every sum is
// a true window sum of at most 21 x 255).
void BlurRowAllTaps8(const uint32_t* p, ptrdiff_t start, ptrdiff_t cols, uint32_t* to) {
  uint32_t r = 0, g = 0, b = 0;  // the window of start - 1
  for (ptrdiff_t i = start - kReach - 1; i < start + kReach; ++i) {
    r += (p[i] >> 16) & 0xFFu;
    g += (p[i] >> 8) & 0xFFu;
    b += p[i] & 0xFFu;
  }
  Channels8 sums{_mm_set1_epi16(static_cast<int16_t>(r)), _mm_set1_epi16(static_cast<int16_t>(g)),
                 _mm_set1_epi16(static_cast<int16_t>(b))};
  ptrdiff_t c = 0;
  for (; c + 8 <= cols; c += 8) {
    const Channels8 in = LoadChannels8(p + start + c + kReach);
    const Channels8 gone = LoadChannels8(p + start + c - kReach - 1);
    const Channels8 windows{
        _mm_add_epi16(LastLane8(sums.r), RunningTotal8(_mm_sub_epi16(in.r, gone.r))),
        _mm_add_epi16(LastLane8(sums.g), RunningTotal8(_mm_sub_epi16(in.g, gone.g))),
        _mm_add_epi16(LastLane8(sums.b), RunningTotal8(_mm_sub_epi16(in.b, gone.b)))};
    StoreAverages8(windows, kMaxTaps, to + c);
    sums = windows;
  }
  if (c > 0) {
    r = static_cast<uint32_t>(_mm_extract_epi16(sums.r, 7));
    g = static_cast<uint32_t>(_mm_extract_epi16(sums.g, 7));
    b = static_cast<uint32_t>(_mm_extract_epi16(sums.b, 7));
  }
  for (; c < cols; ++c) {
    const uint32_t in = p[start + c + kReach], gone = p[start + c - kReach - 1];
    r = r + ((in >> 16) & 0xFFu) - ((gone >> 16) & 0xFFu);
    g = g + ((in >> 8) & 0xFFu) - ((gone >> 8) & 0xFFu);
    b = b + (in & 0xFFu) - (gone & 0xFFu);
    to[c] = AverageWord(r, g, b, kMaxTaps);
  }
}
#endif

// Horizontal pass: every pixel of the area from the words i - 10 ... i + 10
// around its index i, which run on into the rows before and after.
void BlurAlongRows(const BlurArea& a, uint32_t* out) {
  const ptrdiff_t words = a.width * a.height;
  const uint32_t* p = a.pixels;
#if defined(MG_DRAW_AVX2)
  const bool wide = WideDrawing();
#endif
  for (ptrdiff_t k = 0; k < a.rows; ++k) {
    const ptrdiff_t start = (a.y0 + k) * a.width + a.x0;
#if defined(MG_DRAW_AVX2)
    if (wide && start - kReach - 1 >= 0 && start + a.cols + kReach <= words) {
      BlurRowAllTaps16Avx2(p, start, a.cols, kBlurDivisors, out + k * a.cols);
      continue;
    }
#endif
#if defined(MG_BLUR_SSE2)
    if (start - kReach - 1 >= 0 && start + a.cols + kReach <= words) {
      BlurRowAllTaps8(p, start, a.cols, out + k * a.cols);
      continue;
    }
#endif
    uint32_t r = 0, g = 0, b = 0;
    for (ptrdiff_t i = start - kReach; i <= start + kReach; ++i) {
      if (i < 0 || i >= words) continue;
      r += (p[i] >> 16) & 0xFFu;
      g += (p[i] >> 8) & 0xFFu;
      b += p[i] & 0xFFu;
    }
    uint32_t* to = out + k * a.cols;
    for (ptrdiff_t i = start; i < start + a.cols; ++i) {
      const ptrdiff_t first = i - kReach < 0 ? 0 : i - kReach;
      const ptrdiff_t end = i + kReach + 1 > words ? words : i + kReach + 1;
      *to++ = AverageWord(r, g, b, static_cast<uint32_t>(end - first));
      if (i + kReach + 1 < words) {
        const uint32_t in = p[i + kReach + 1];
        r += (in >> 16) & 0xFFu;
        g += (in >> 8) & 0xFFu;
        b += in & 0xFFu;
      }
      if (i - kReach >= 0) {
        const uint32_t gone = p[i - kReach];
        r -= (gone >> 16) & 0xFFu;
        g -= (gone >> 8) & 0xFFu;
        b -= gone & 0xFFu;
      }
    }
  }
}

void CopyBack(const BlurArea& a, const uint32_t* from) {
  for (ptrdiff_t k = 0; k < a.rows; ++k) {
    std::memcpy(a.pixels + (a.y0 + k) * a.width + a.x0, from + k * a.cols,
                static_cast<size_t>(a.cols) * sizeof(uint32_t));
  }
}

}  // namespace

bool ReserveBlurBuffer(const Rect* rect) {
  const ptrdiff_t cols = static_cast<ptrdiff_t>(rect->x1) - rect->x0;
  const ptrdiff_t rows = static_cast<ptrdiff_t>(rect->y1) - rect->y0;
  if (cols <= 0 || rows <= 0) return true;
  const size_t words = static_cast<size_t>(cols) * static_cast<size_t>(rows);
  uint32_t* buffer = BlurBuffer(words);
  if (buffer == nullptr) return false;
  // Written once so that its pages are in place before the first frame.
  std::memset(buffer, 0, words * sizeof(uint32_t));
  return true;
}

void BoxBlurRect(Surface* target, const Rect* rect) {
  if (rect == nullptr || target == nullptr || target->pixels == nullptr || target->width <= 0 ||
      target->height <= 0) {
    return;
  }
  const ptrdiff_t width = target->width;
  const ptrdiff_t height = target->height;
  const ptrdiff_t x0 = rect->x0;
  const ptrdiff_t y0 = rect->y0;
  const ptrdiff_t x1 = rect->x1 < width ? rect->x1 : width;
  const ptrdiff_t y1 = rect->y1 < height ? rect->y1 : height;
  if (x0 < 0 || y0 < 0 || x0 >= x1 || y0 >= y1) {
    // Empty, reversed or partly outside to the left or below: the steps as
    // written say what happens.
    ReferenceBoxBlurRect(target, rect);
    return;
  }
  const BlurArea area{target->pixels, width, height, x0, y0, x1 - x0, y1 - y0};
  uint32_t* buffer = BlurBuffer(static_cast<size_t>(area.cols * area.rows));
  if (buffer == nullptr) return;
  BlurVertically(area, buffer);
  CopyBack(area, buffer);
  BlurAlongRows(area, buffer);
  CopyBack(area, buffer);
}
