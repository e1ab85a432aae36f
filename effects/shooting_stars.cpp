// Shooting stars: fifty blue balls fall right and down through a fading
// layer; each that reaches the bottom bursts into ten rising sparks.
#include <cmath>
#include <cstdlib>

#include "effects/effects.h"
#include "effects/truncate.h"
#include "platform/random.h"

namespace {

constexpr uint32_t kStarCount = 50;
constexpr uint32_t kStarColour = 0xFF0000FFu;
constexpr float kStarSpeeds[3] = {0.6f, 0.8f, 1.0f};
constexpr double kTwoPi = 6.283185307179586;

// Ten sparks at column xs of the bottom row in the first free slot; none
// when all slots are busy.
void StartBurst(ShootingStars* state, int32_t xs) {
  for (SparkBurst& burst : state->bursts) {
    if (burst.active != 0) continue;
    for (Spark& spark : burst.sparks) {
      float turn = static_cast<float>(NextRandom() / 32767.0);
      float angle = static_cast<float>(static_cast<double>(turn) * kTwoPi);
      spark.x = static_cast<float>(xs);
      spark.y = 0.0f;
      spark.decay = 0.0f;
      spark.life = 7.0f;
      spark.colour = kStarColour;
      spark.vx = static_cast<float>((NextRandom() % 20 + 1) *
                                    std::cos(static_cast<double>(angle)) * 0.25);
      spark.vy = static_cast<float>(NextRandom() % 3 + 1);
      burst.active = 1;
    }
    return;
  }
}

void MoveStar(ShootingStars* state, FallingStar* star, int32_t retireStars) {
  star->x += star->speed;
  star->y -= star->speed * 4.0f;
  if (star->x >= static_cast<float>(state->bounds.x1)) {
    star->x = static_cast<float>(state->bounds.x0);
    if (retireStars != 0) star->active = 0;
  }
  if (star->y < static_cast<float>(state->bounds.y0)) {
    if (star->active != 0) {
      star->y = static_cast<float>(state->bounds.y1);
      StartBurst(state, TruncateToInt32(star->x));
    }
    if (retireStars != 0) star->active = 0;
  }
}

}  // namespace

ShootingStars* CreateShootingStars(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  auto* state = static_cast<ShootingStars*>(std::calloc(1, sizeof(ShootingStars)));
  if (state == nullptr) return nullptr;
  state->layer.pixels = static_cast<uint32_t*>(
      std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), sizeof(uint32_t)));
  if (state->layer.pixels != nullptr) {
    state->stars = static_cast<FallingStar*>(std::malloc(kStarCount * sizeof(FallingStar)));
  }
  if (state->stars == nullptr) {
    DestroyShootingStars(state);
    return nullptr;
  }
  state->layer.width = width;
  state->layer.height = height;
  state->starCount = kStarCount;
  state->bounds = Rect{0, 0, width, height};
  for (uint32_t j = 0; j < kStarCount; ++j) {
    FallingStar* star = &state->stars[j];
    star->speed = kStarSpeeds[NextRandom() % 3];
    star->radius = 3;
    star->x = static_cast<float>(NextRandom() % width);
    star->y = static_cast<float>(NextRandom() % height);
    star->active = 1;
  }
  for (SparkBurst& burst : state->bursts) burst.active = 0;
  return state;
}

void DestroyShootingStars(ShootingStars* state) {
  if (state == nullptr) return;
  std::free(state->stars);
  std::free(state->layer.pixels);
  std::free(state);
}

void UpdateSparks(ShootingStars* state) {
  for (SparkBurst& burst : state->bursts) {
    if (burst.active == 0) continue;
    for (Spark& spark : burst.sparks) {
      spark.life -= spark.decay + 0.5f;
      spark.decay = 0.0f;
      spark.x -= spark.vx;
      spark.y += spark.vy;
    }
  }
}

void DrawShootingStars(const Frame& frame, ShootingStars* state, int32_t retireStars) {
  if (state == nullptr || !HasTarget(frame)) return;
  for (uint32_t j = 0; j < state->starCount; ++j) {
    FallingStar* star = &state->stars[j];
    if (frame.ticked != 0) MoveStar(state, star, retireStars);
    if (star->active != 0) {
      DrawBall(&state->layer, TruncateToInt32(star->x), TruncateToInt32(star->y), star->radius,
               kStarColour);
    }
  }
  for (SparkBurst& burst : state->bursts) {
    if (burst.active == 0) continue;
    for (const Spark& spark : burst.sparks) {
      if (spark.life <= 0.0f) {
        burst.active = 0;  // the slot's remaining sparks are still drawn
      } else {
        DrawBall(&state->layer, TruncateToInt32(spark.x), TruncateToInt32(spark.y), 2,
                 spark.colour);
      }
    }
  }
  if (frame.ticked != 0 && TruncateToInt32(frame.tickTime) % 2 != 0) UpdateSparks(state);
  if (frame.ticked != 0) {
    OverlayAndFadeLayer(frame.target, &state->layer, 0.5f);
  } else {
    OverlayLayer(frame.target, &state->layer);
  }
}
