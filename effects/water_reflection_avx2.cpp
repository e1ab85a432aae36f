#include "effects/water_reflection_avx2.h"

#if defined(MG_DRAW_AVX2)
#include <immintrin.h>

bool PlanWaterLanes(const int32_t* ripple, int32_t columns, int32_t width, WaterLanes* lanes,
                    int16_t* firstOfRun) {
  int32_t count = 0;
  int32_t run = 0;
  for (; (run + 1) * 8 <= columns; ++run) {
    firstOfRun[run] = static_cast<int16_t>(count);
    const int32_t column = run * 8;
    uint32_t left = 0xFFu;  // the lanes not yet given a value
    while (left != 0) {
      if (count == kWaterLanesHeld) return false;
      const int32_t wave = ripple[column + __builtin_ctz(left)];
      uint32_t mine = 0;
      for (int32_t i = 0; i < 8; ++i) {
        if (ripple[column + i] == wave) mine |= 1u << i;
      }
      lanes[count++] = WaterLanes{wave * width + column, static_cast<uint16_t>(column),
                                  static_cast<uint16_t>(mine)};
      left &= ~mine;
    }
  }
  firstOfRun[run] = static_cast<int16_t>(count);
  return true;
}

namespace {

#define MG_AVX2 __attribute__((target("avx2")))

// The lane mask of each 8-bit lane set: all ones in lane i for bit i.
struct LaneMasks {
  int32_t of[256][8];
};

constexpr LaneMasks MakeLaneMasks() {
  LaneMasks masks{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int i = 0; i < 8; ++i) masks.of[bits][i] = (bits >> i) & 1 ? -1 : 0;
  }
  return masks;
}

alignas(32) constexpr LaneMasks kLaneMasks = MakeLaneMasks();

}  // namespace

MG_AVX2 void MoveWaterLanesAvx2(const WaterLanes* lanes, int32_t first, int32_t end,
                                const uint32_t* source, uint32_t* pixels, ptrdiff_t rowBase) {
  for (int32_t n = first; n < end; ++n) {
    const WaterLanes& run = lanes[n];
    const __m256i words =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + run.column));
    const __m256i mine =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kLaneMasks.of[run.lanes & 0xFFu]));
    __m256i* at = reinterpret_cast<__m256i*>(pixels + (rowBase + run.offset));
    _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at), words, mine));
  }
}

MG_AVX2 void MoveEdgeWaterRowAvx2(const int32_t* ripple, int32_t columns, int32_t base,
                                  int32_t sway, int32_t width, int32_t waterRows,
                                  const uint32_t* source, uint32_t* pixels) {
  const int32_t lastInWater = waterRows * width - 1;
  const __m256i bases = _mm256_set1_epi32(base);
  const __m256i lastRow = _mm256_set1_epi32(waterRows);
  const __m256i lastColumn = _mm256_set1_epi32(width - 1);
  const __m256i widths = _mm256_set1_epi32(width);
  const __m256i last = _mm256_set1_epi32(lastInWater);
  const __m256i zero = _mm256_setzero_si256();
  int32_t x = 0;
  for (; x + 8 <= columns; x += 8) {
    const __m256i waves = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ripple + x));
    const __m256i row =
        _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(bases, waves), zero), lastRow);
    const __m256i along = _mm256_add_epi32(_mm256_set1_epi32(sway + x),
                                           _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i column = _mm256_min_epi32(_mm256_max_epi32(along, zero), lastColumn);
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(row, widths), column);
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_min_epi32(index, last));
    for (int32_t i = 0; i < 8; ++i) pixels[at[i]] = source[x + i];
  }
  for (; x < columns; ++x) {
    int32_t row = base + ripple[x];
    row = row < 0 ? 0 : (row > waterRows ? waterRows : row);
    int32_t column = sway + x;
    column = column < 0 ? 0 : (column > width - 1 ? width - 1 : column);
    const int32_t index = row * width + column;
    pixels[index > lastInWater ? lastInWater : index] = source[x];
  }
}
#endif
