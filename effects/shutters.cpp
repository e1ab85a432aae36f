// Shutters: two black bands with a two-row grey lip close in from the
// bottom and top edges; the caller keeps the progress between frames.
#include <cstdint>

#include "effects/effects.h"

namespace {

constexpr uint32_t kBand = 0x00000000u;
constexpr uint32_t kOuterLip = 0x99999999u;
constexpr uint32_t kInnerLip = 0xCCCCCCCCu;

void FillRow(Surface* surface, int32_t row, uint32_t colour) {
  uint32_t* p = surface->pixels + static_cast<int64_t>(row) * surface->width;
  for (int32_t x = 0; x < surface->width; ++x) p[x] = colour;
}

// Redraws both bands for `closed` + 1 rows, as if row i = 0 ... closed + 1
// were filled in turn with black and its two lip rows above (below, for the
// top band): each later row overwrites the lip of the one before, so rows
// 0 ... closed + 1 end black with the lip on the two rows after. With
// closed below the limit the two bands never meet, so each row is simply
// filled once with its last colour.
void DrawBands(Surface* surface, int32_t closed) {
  const int32_t h = surface->height;
  const int32_t last = closed + 1;  // the innermost black row
  if (last < 0) return;
  for (int32_t i = 0; i <= last; ++i) {
    FillRow(surface, i, kBand);
    FillRow(surface, h - 1 - i, kBand);
  }
  FillRow(surface, last + 1, kOuterLip);
  FillRow(surface, last + 2, kInnerLip);
  FillRow(surface, h - 2 - last, kOuterLip);
  FillRow(surface, h - 3 - last, kInnerLip);
}

}  // namespace

void DrawShutters(const Frame& frame, uint32_t steps, int32_t* progress) {
  if (!HasTarget(frame) || progress == nullptr) return;
  Surface* screen = frame.target;
  // While *progress < limit every row drawn lies inside the surface.
  const int32_t limit = screen->height / 2 - 3;
  if (*progress >= limit) {
    *progress = -1;
    return;
  }
  // Each pass redraws every row of the one before: only the last one shows.
  for (;;) {
    const int32_t drawn = *progress;
    *progress += 1;
    if (steps <= 1) {
      DrawBands(screen, drawn);
      return;
    }
    steps -= 1;
    if (*progress >= limit) {
      DrawBands(screen, drawn);
      *progress = -1;
      return;
    }
  }
}
