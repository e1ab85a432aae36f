// Flying starfield: a hundred blue and violet balls fly out of the depth
// through a fading layer while the vanishing point circles the centre.
#include <cmath>
#include <cstring>

#include "effects/effects.h"
#include "effects/truncate.h"
#include "platform/memory.h"
#include "platform/random.h"

namespace {

constexpr int32_t kStarCount = 100;
constexpr int32_t kWobbleSteps = 380;
constexpr uint8_t kStarColours[4][3] = {
    {0x40, 0x00, 0xFF}, {0x38, 0x00, 0xFF}, {0x1C, 0x1C, 0xFF}, {0x00, 0x00, 0xFF}};

// A star starts at depth halfWidth at a random spot, speed and colour. The
// spot mixes the half sizes (x from the half height, y from the half width)
// as the picture is meant to.
void PlaceStar(Starfield3D* state, Star3D* star) {
  star->speed = static_cast<float>(NextRandom() % 4 + 2);
  star->x = static_cast<float>(NextRandom() % state->layer.width - state->halfHeight);
  star->y = static_cast<float>(NextRandom() % state->layer.height - state->halfWidth);
  star->z = static_cast<float>(state->halfWidth);
  const uint8_t* colour = kStarColours[NextRandom() % 4];
  star->red = colour[0];
  star->green = colour[1];
  star->blue = colour[2];
}

// Moves the star one tick nearer and projects it, placing it again once it
// passes the viewer or leaves the picture.
void StepStar(Starfield3D* state, int32_t index, uint32_t tick) {
  Star3D* star = &state->stars[index];
  const uint32_t steps = static_cast<uint32_t>(TruncateToInt32(state->wobbleLength));
  const uint32_t k = steps == 0 || steps > kWobbleSteps ? 0 : tick % steps;
  const float halfWidth = static_cast<float>(state->halfWidth);
  const float halfHeight = static_cast<float>(state->halfHeight);
  const float sx = (star->x / star->z) * halfWidth + (state->wobbleSin[k] + halfWidth);
  const float sy = (star->y / star->z) * halfHeight + (state->wobbleCos[k] + halfHeight);
  state->screenX[index] = sx;
  state->screenY[index] = sy;
  star->z -= star->speed;
  const float width = static_cast<float>(state->layer.width);
  const float height = static_cast<float>(state->layer.height);
  // Written so that a NaN position counts as outside too.
  if (star->z < 1.0f || !(sy < height) || !(sx < width) || !(sy >= 0.0f) || !(sx >= 0.0f)) {
    PlaceStar(state, star);
  }
}

void SortStarsByDepth(Starfield3D* state) {
  for (int32_t i = 1; i < state->starCount; ++i) {
    const Star3D star = state->stars[i];
    const float sx = state->screenX[i];
    const float sy = state->screenY[i];
    int32_t j = i;
    while (j > 0 && state->stars[j - 1].z < star.z) {
      state->stars[j] = state->stars[j - 1];
      state->screenX[j] = state->screenX[j - 1];
      state->screenY[j] = state->screenY[j - 1];
      --j;
    }
    state->stars[j] = star;
    state->screenX[j] = sx;
    state->screenY[j] = sy;
  }
}

}  // namespace

Starfield3D* CreateStarfield3D(int32_t width, int32_t height) {
  if (width < 2 || height < 1) return nullptr;
  auto* state = static_cast<Starfield3D*>(AllocatePages(sizeof(Starfield3D)));
  if (state == nullptr) return nullptr;
  state->originX = 0;
  state->originY = 0;
  state->layer.width = width;
  state->layer.height = height;
  state->halfWidth = static_cast<int32_t>(static_cast<float>(width) * 0.5f);
  state->halfHeight = static_cast<int32_t>(static_cast<float>(height) * 0.5f);

  state->stars = static_cast<Star3D*>(AllocatePages(kStarCount * sizeof(Star3D)));
  if (state->stars == nullptr) {
    DestroyStarfield3D(state);
    return nullptr;
  }
  state->starCount = kStarCount;
  for (int32_t i = 0; i < kStarCount; ++i) PlaceStar(state, &state->stars[i]);

  const size_t words = static_cast<size_t>(width) * static_cast<size_t>(height);
  state->layer.pixels = static_cast<uint32_t*>(AllocatePages(words * sizeof(uint32_t)));
  state->wobbleLength = static_cast<float>(kWobbleSteps);
  state->wobbleSin = static_cast<float*>(AllocatePages(kWobbleSteps * sizeof(float)));
  state->wobbleCos = static_cast<float*>(AllocatePages(kWobbleSteps * sizeof(float)));
  // Zero until each star's first projection.
  state->screenX = static_cast<float*>(AllocatePages(kStarCount * sizeof(float)));
  state->screenY = static_cast<float*>(AllocatePages(kStarCount * sizeof(float)));
  if (state->layer.pixels == nullptr || state->wobbleSin == nullptr ||
      state->wobbleCos == nullptr || state->screenX == nullptr || state->screenY == nullptr) {
    DestroyStarfield3D(state);
    return nullptr;
  }
  for (int32_t i = 0; i < kWobbleSteps; ++i) {
    const double angle = i * 0.016534698176788386;
    state->wobbleSin[i] = static_cast<float>(std::sin(angle) * 100.0);
    state->wobbleCos[i] = static_cast<float>(std::cos(angle) * 100.0);
  }
  return state;
}

void DestroyStarfield3D(Starfield3D* state) {
  if (state == nullptr) return;
  ReleasePages(state->screenY);
  ReleasePages(state->screenX);
  ReleasePages(state->wobbleCos);
  ReleasePages(state->wobbleSin);
  ReleasePages(state->layer.pixels);
  ReleasePages(state->stars);
  ReleasePages(state);
}

void DrawStarfield3D(const Frame& frame, Starfield3D* state) {
  if (state == nullptr || !HasTarget(frame)) return;
  const uint32_t tick = TruncateToUint32(frame.tickTime);
  if (frame.ticked != 0) FadeLayer(&state->layer, 0.5f);
  const float halfWidth = static_cast<float>(state->halfWidth);
  for (int32_t i = 0; i < state->starCount; ++i) {
    if (frame.ticked != 0) StepStar(state, i, tick);
    // Between ticks the star is drawn again where it was last projected.
    const Star3D& star = state->stars[i];
    const int32_t radius = TruncateToInt32(16.0f - star.z * 16.0f / halfWidth);
    const uint32_t colour = static_cast<uint32_t>(star.red) << 16 |
                            static_cast<uint32_t>(star.green) << 8 | star.blue;
    DrawBall(&state->layer,
             TruncateToInt32(static_cast<float>(state->originX) + state->screenX[i]),
             TruncateToInt32(static_cast<float>(state->originY) + state->screenY[i]), radius,
             colour);
  }
  // Word for word, zero words included: the layer replaces the picture.
  const Surface* screen = frame.target;
  int64_t words = static_cast<int64_t>(state->layer.width) * state->layer.height;
  const int64_t screenWords = static_cast<int64_t>(screen->width) * screen->height;
  if (words > screenWords) words = screenWords;
  if (words > 0) {
    std::memcpy(screen->pixels, state->layer.pixels, static_cast<size_t>(words) * sizeof(uint32_t));
  }
  SortStarsByDepth(state);
}
