// Water: the picture above the bottom 150 rows, mirrored, squeezed, swayed
// per row and rippled per column into those rows, then tinted blue.
#include <cstdint>

#include "base/float_math.h"
#include "effects/effects.h"
#include "effects/truncate.h"
#include "effects/water_reflection_avx2.h"
#include "gfx/draw.h"

namespace {

constexpr int32_t kWaterRows = 150;
// Ripples of this many columns are computed once per call, the rest per
// pixel (the frame buffer is 640 wide).
constexpr int32_t kCachedColumns = 2048;
// Source rows whose placement is worked out before any is moved (the frame
// buffer has 330).
constexpr int32_t kPlannedRows = 2048;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// truncate(15 * sin((t / 1.5 + y) * 2pi/180)): repeats every 180 rows and
// moves one row every 1.5 ticks.
int32_t WaterSway(uint32_t t, int32_t y) {
  float angle = (static_cast<float>(t) / 1.5f + static_cast<float>(y)) * 0.034906585f;
  float s = SinInDouble(angle);
  return static_cast<int32_t>(15.0f * s);
}

// truncate(7 * sin((x + t div 2) * pi/35)): 70 columns long, one column per
// two ticks.
int32_t WaterRipple(uint32_t t, int32_t x) {
  uint32_t column = static_cast<uint32_t>(x) + t / 2u;
  float angle = static_cast<float>(column) * 0.08975979f;
  float s = SinInDouble(angle);
  return static_cast<int32_t>(7.0f * s);
}

void DrawWaterReflection(const Frame& frame) {
  if (!HasTarget(frame)) return;
  const uint32_t t = TruncateToUint32(frame.tickTime);
  Surface* screen = frame.target;
  const int32_t width = screen->width;
  const int32_t height = screen->height;
  uint32_t* pixels = screen->pixels;

  if (height > kWaterRows && width > 0) {
    int32_t ripple[kCachedColumns];
    // Where no limit applies, column x of a row lands ripple * width + x
    // words after the row's base: one add per pixel.
    int32_t offset[kCachedColumns];
    const int32_t cached = width < kCachedColumns ? width : kCachedColumns;
    int32_t lowest = 0, highest = 0;
    for (int32_t x = 0; x < cached; ++x) {
      ripple[x] = WaterRipple(t, x);
      offset[x] = ripple[x] * width + x;
      if (ripple[x] < lowest) lowest = ripple[x];
      if (ripple[x] > highest) highest = ripple[x];
    }

#if defined(MG_DRAW_AVX2)
    // The ripple's runs of eight columns, for the eight-lane moves.
    WaterLanes lanes[kWaterLanesHeld];
    int16_t firstOfRun[kCachedColumns / 8 + 1];
    const bool wide = WideDrawing() && PlanWaterLanes(ripple, cached, width, lanes, firstOfRun);
#endif

    const int32_t lastInWater = kWaterRows * width - 1;
    auto move = [&](const uint32_t* source, int32_t base, int32_t sway, int32_t x) {
      const int32_t wave = x < cached ? ripple[x] : WaterRipple(t, x);
      const int32_t row = Clamp(base + wave, 0, kWaterRows);
      const int32_t column = Clamp(sway + x, 0, width - 1);
      int32_t i = row * width + column;
      // A pixel sent to row 150 ends on the last pixel of row 149.
      if (i > lastInWater) i = lastInWater;
      pixels[i] = source[x];
    };
    // Source row y into the water, column by column in order.
    auto moveRow = [&](int32_t base, int32_t sway, int32_t y) {
      const uint32_t* source = pixels + static_cast<int64_t>(y) * width;
      // The columns whose row and column need no limit, in the same order.
      int32_t free = sway < 0 ? -sway : 0;
      int32_t freeEnd = sway > 0 ? width - sway : width;
      if (freeEnd > cached) freeEnd = cached;
      if (base + lowest < 0 || base + highest > kWaterRows - 1 || free > freeEnd) {
        free = freeEnd = width;
      }
      int32_t x = 0;
#if defined(MG_DRAW_AVX2)
      // A row at the water's edges: every word with its limits, found eight
      // columns at a time, then moved in column order.
      if (wide && free == width) {
        MoveEdgeWaterRowAvx2(ripple, cached, base, sway, width, kWaterRows, source, pixels);
        x = cached;
      }
#endif
      for (; x < free; ++x) move(source, base, sway, x);
      const int64_t rowBase = static_cast<int64_t>(base) * width + sway;
#if defined(MG_DRAW_AVX2)
      // The whole runs of eight in the free columns in eight lanes, the
      // columns around them as below: every column of a run lands on its
      // own word (the free columns' words differ), so the order within the
      // row does not matter.
      if (wide && free + 8 <= freeEnd) {
        const int32_t runFirst = (free + 7) / 8, runEnd = freeEnd / 8;
        for (; x < runFirst * 8; ++x) pixels[rowBase + offset[x]] = source[x];
        MoveWaterLanesAvx2(lanes, firstOfRun[runFirst], firstOfRun[runEnd], source, pixels,
                           static_cast<ptrdiff_t>(rowBase));
        x = runEnd * 8;
      }
#endif
      for (; x < freeEnd; ++x) pixels[rowBase + offset[x]] = source[x];
      for (; x < width; ++x) move(source, base, sway, x);
    };
    // Each source row lands by its base row and sway alone. A row is moved
    // over entirely by a later one with the same base and sway (the same
    // destinations, written after it), so such a row is not moved at all.
    // The rows of one base follow each other, as the base only falls.
    const int32_t rows = height - kWaterRows;
    const bool planned = rows <= kPlannedRows;
    int32_t bases[kPlannedRows];
    int32_t sways[kPlannedRows];
    const float step = 150.0f / static_cast<float>(rows);
    float a = 1.0f;
    for (int32_t k = 0; k < rows; ++k) {
      const int32_t base =
          kWaterRows - static_cast<int32_t>(FloorInDouble(a));
      const int32_t sway = WaterSway(t, kWaterRows + k);
      a += step;
      if (planned) {
        bases[k] = base;
        sways[k] = sway;
        continue;
      }
      moveRow(base, sway, kWaterRows + k);
    }
    for (int32_t k = 0; planned && k < rows; ++k) {
      bool overwritten = false;
      for (int32_t j = k + 1; j < rows && bases[j] == bases[k] && !overwritten; ++j) {
        overwritten = sways[j] == sways[k];
      }
      if (!overwritten) moveRow(bases[k], sways[k], kWaterRows + k);
    }
  }

  // Blue, 0x99/255 opaque at the bottom row, fading out towards row 149.
  FillRectBlend(screen, 0, 0, static_cast<uint32_t>(width), kWaterRows, 0x990000FFu, 0x000000FFu,
                0, 0);
}
