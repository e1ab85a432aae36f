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
// after a row's base. Small, so that the plan's place on the stack is.
struct WaterLanes {
  int32_t offset;
  uint16_t column;
  uint16_t lanes;
};

// Lanes a plan holds: the ripple changes by at most one from column to
// column, so a run of eight has at most six values (a 640-column frame
// needs about 300).
constexpr int32_t kWaterLanesHeld = 1024;

// The lanes of the runs of eight of columns 0 ... columns - 1 (the whole
// runs; at most 2048 columns, and ripple * width + column an int32 as the
// offsets of the four-lane code), run by run: run j's from
// lanes[firstOfRun[j]] to lanes[firstOfRun[j + 1]]. lanes holds
// kWaterLanesHeld entries, firstOfRun columns / 8 + 1; false (nothing
// planned) when the lanes would not fit.
bool PlanWaterLanes(const int32_t* ripple, int32_t columns, int32_t width, WaterLanes* lanes,
                    int16_t* firstOfRun);

// Moves the runs' source words (source + column) to pixels + rowBase +
// offset, lanes[first] ... lanes[end - 1], in order.
void MoveWaterLanesAvx2(const WaterLanes* lanes, int32_t first, int32_t end,
                        const uint32_t* source, uint32_t* pixels, ptrdiff_t rowBase);

// Moves source words 0 ... columns - 1 of a row at the water's edges in
// column order, each with every limit: word x lands on row clamp(base +
// ripple[x], 0, waterRows), column clamp(sway + x, 0, width - 1), and past
// the last word of the water (waterRows * width - 1) on that word. The
// words are found eight at a time.
void MoveEdgeWaterRowAvx2(const int32_t* ripple, int32_t columns, int32_t base, int32_t sway,
                          int32_t width, int32_t waterRows, const uint32_t* source,
                          uint32_t* pixels);
#endif
