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

// Redraws both bands for `closed` + 1 rows; each later row overwrites the
// lip of the one before, so only the innermost lip remains.
void DrawBands(Surface* surface, int32_t closed) {
  const int32_t h = surface->height;
  for (int32_t i = 0; i <= closed + 1; ++i) {
    FillRow(surface, i, kBand);
    FillRow(surface, i + 1, kOuterLip);
    FillRow(surface, i + 2, kInnerLip);
    FillRow(surface, h - 1 - i, kBand);
    FillRow(surface, h - 2 - i, kOuterLip);
    FillRow(surface, h - 3 - i, kInnerLip);
  }
}

}  // namespace

void DrawShutters(Surface* screen, uint32_t steps, int32_t* progress) {
  // While *progress < limit every row drawn lies inside the surface.
  const int32_t limit = screen->height / 2 - 3;
  if (*progress >= limit) {
    *progress = -1;
    return;
  }
  for (;;) {
    DrawBands(screen, *progress);
    *progress += 1;
    if (steps <= 1) return;
    steps -= 1;
    if (*progress >= limit) {
      *progress = -1;
      return;
    }
  }
}
