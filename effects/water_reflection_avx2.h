// The water's row scatter eight columns at a time with AVX2, for x86-64
// processors that have it. A run of eight source columns lands on as many
// water rows as it has ripple values (one to six): for each value, the run's
// words go to that row in one blend of eight words, the lanes of the other
// values written back as they were.
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx/draw_avx2.h"

#if defined(MG_DRAW_AVX2)
// The columns column ... column + 7 whose ripple is one value: bit i of
// lanes for column + i, landing `offset` words (ripple * width + column)
// after a row's base.
struct WaterLanes {
  ptrdiff_t offset;
  int32_t column;
  uint32_t lanes;
};

// The lanes of the runs of eight of columns 0 ... columns - 1 (the whole
// runs), run by run: run j's from lanes[firstOfRun[j]] to
// lanes[firstOfRun[j + 1]]. lanes holds `columns` entries, firstOfRun
// columns / 8 + 1.
void PlanWaterLanes(const int32_t* ripple, int32_t columns, ptrdiff_t width, WaterLanes* lanes,
                    int32_t* firstOfRun);

// Moves the runs' source words (source + column) to pixels + rowBase +
// offset, lanes[0] ... lanes[count - 1], in order.
void MoveWaterLanesAvx2(const WaterLanes* lanes, ptrdiff_t count, const uint32_t* source,
                        uint32_t* pixels, ptrdiff_t rowBase);

// The word each column 0 ... columns - 1 of a source row lands on, with
// every limit (a row whose ripples pass the water's edges): row
// clamp(base + ripple, 0, 150), column clamp(sway + x, 0, width - 1), and
// past the last word of the water its last word.
void WaterIndicesAvx2(const int32_t* ripple, int32_t columns, int32_t base, int32_t sway,
                      int32_t width, int32_t* indices);
#endif
