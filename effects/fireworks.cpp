// Fireworks: rockets rise from below the picture, slow down and burst into
// a hundred sparks; everything is drawn into a layer that is overlaid onto
// the Screen every frame and faded on ticks, which leaves glowing trails.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "effects/effects.h"
#include "effects/truncate.h"
#include "gfx/draw.h"
#include "platform/random.h"

namespace {

constexpr uint32_t kRocketCount = 7;
// Only the first four rockets are ever moved.
constexpr uint32_t kMovingRockets = 4;
constexpr int32_t kSlots = 10;
constexpr int32_t kSparks = 100;
constexpr double kTwoPi = 2.0 * 3.141592653589793;

constexpr uint32_t kRocketColours[7] = {0xFFFF0000u, 0xFFFFFF00u, 0xFF0000FFu, 0xFFFF00FFu,
                                        0xFFFF6600u, 0xFF00FFFFu, 0xFF00FF9Cu};
constexpr float kSparkLife[7] = {4.0f, 3.8f, 3.5f, 4.5f, 3.2f, 5.0f, 8.0f};
constexpr double kSparkSpeed[3] = {0.5, 0.75, 1.0};

void MoveRocket(Fireworks* state, Rocket* rocket) {
  rocket->speed -= rocket->drag;
  rocket->y += rocket->speed;
  const float climb = rocket->speed / 1000.0f;
  if (climb > 0.0f) {
    const double angle = static_cast<double>(climb) * kTwoPi * static_cast<double>(rocket->y);
    rocket->x += 0.5f * static_cast<float>(std::sin(angle));
  }
  rocket->drag = 0.0f;
  if (rocket->y > 160.0f) rocket->drag += 0.11f;
  if (rocket->y >= 0.0f && rocket->y < static_cast<float>(state->layer.height)) {
    DrawBall(&state->layer, TruncateToInt32(rocket->x), TruncateToInt32(rocket->y), 3,
             rocket->colour);
  }
}

// Fills the first free slot with sparks at the rocket's place; one % 7 draw
// is made before each slot is tried, the one of the taken slot picks the
// sparks' life.
void BurstRocket(Fireworks* state, const Rocket* rocket) {
  const float xs = static_cast<float>(TruncateToInt32(rocket->x));
  const float ys = static_cast<float>(TruncateToInt32(rocket->y));
  Explosion* slot = nullptr;
  int32_t k = 0;
  for (int32_t s = 0; s < kSlots; ++s) {
    k = NextRandom() % 7;
    if (state->explosions[s].active == 0) {
      slot = &state->explosions[s];
      break;
    }
  }
  if (slot == nullptr) return;

  for (int32_t n = 0; n < kSparks; ++n) {
    Spark* spark = &slot->particles[n];
    const float unit = static_cast<float>(NextRandom()) / 32767.0f;
    const float a = static_cast<float>(static_cast<double>(unit) * kTwoPi);
    const int32_t j = NextRandom() % 3;
    spark->life = kSparkLife[k];
    spark->x = xs;
    spark->y = ys;
    spark->decay = 0.0f;
    const int32_t speedX = NextRandom() % 6 + 1;
    spark->vx = static_cast<float>(speedX * std::cos(static_cast<double>(a)) * kSparkSpeed[j]);
    const int32_t speedY = NextRandom() % 6 + 1;
    spark->vy = static_cast<float>(speedY * std::sin(static_cast<double>(a)) * kSparkSpeed[j]);
    spark->colour = rocket->colour;
  }
  slot->colours[0] = rocket->colour;
  slot->colours[1] = 0;
  slot->colourIndex = 0.0f;
  slot->active = 1;
  slot->falling = 0;
}

void DrawSparks(Fireworks* state) {
  for (Explosion& slot : state->explosions) {
    if (slot.active == 0) continue;
    for (Spark& spark : slot.particles) {
      if (spark.life <= 0.0f) {
        slot.active = 0;  // the remaining sparks are still drawn this frame
      } else if (slot.colourIndex == 0.0f) {
        DrawBall(&state->layer, TruncateToInt32(spark.x), TruncateToInt32(spark.y), 2,
                 slot.colours[0]);
      }
    }
  }
}

// Expands at 0.28 life per tick, stands still from life 0.8, sinks from
// life 0.5 at 0.02 life per tick.
void MoveSparks(Fireworks* state) {
  for (Explosion& slot : state->explosions) {
    if (slot.active == 0) continue;
    for (Spark& spark : slot.particles) {
      if (spark.life <= 0.8f) {
        slot.falling = 1;
        spark.vy = 0.0f;
        if (spark.life <= 0.5f) spark.vy = 0.25f;
      }
      spark.decay += slot.falling ? 0.02f : 0.28f;
      spark.life -= spark.decay;
      spark.decay = 0.0f;
      spark.y -= spark.vy;
      if (!slot.falling) spark.x -= spark.vx;
    }
  }
}

}  // namespace

void LaunchRocket(Rocket* rocket, int32_t range) {
  // A layer narrower than 50 columns leaves no room to choose from.
  const int32_t span = range - 24 > 0 ? range - 24 : 1;
  rocket->x = static_cast<float>(NextRandom() % span + 25);
  rocket->y = static_cast<float>(-(NextRandom() % 141 + 10));
  rocket->drag = 0.0f;
  rocket->speed = static_cast<float>(NextRandom() % 4 + 5);
  rocket->colour = kRocketColours[NextRandom() % 7];
}

void DestroyFireworks(Fireworks* state) {
  if (state == nullptr) return;
  if (state->rockets != nullptr) {
    for (uint32_t r = 0; r < state->rocketCount; ++r) std::free(state->rockets[r]);
  }
  std::free(state->rockets);
  std::free(state->layer.pixels);
  std::free(state);
}

Fireworks* CreateFireworks(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > INT32_MAX) {
    return nullptr;
  }
  auto* state = static_cast<Fireworks*>(std::calloc(1, sizeof(Fireworks)));
  if (state == nullptr) return nullptr;
  state->layer.pixels = static_cast<uint32_t*>(
      std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), sizeof(uint32_t)));
  if (state->layer.pixels == nullptr) {
    DestroyFireworks(state);
    return nullptr;
  }
  state->layer.width = width;
  state->layer.height = height;
  state->layer.bytesPerPixel = 4;
  state->rocketCount = kRocketCount;
  state->rockets = static_cast<Rocket**>(std::calloc(kRocketCount, sizeof(Rocket*)));
  if (state->rockets == nullptr) {
    DestroyFireworks(state);
    return nullptr;
  }
  for (uint32_t r = 0; r < kRocketCount; ++r) {
    state->rockets[r] = static_cast<Rocket*>(std::calloc(1, sizeof(Rocket)));
    if (state->rockets[r] == nullptr) {
      DestroyFireworks(state);
      return nullptr;
    }
    LaunchRocket(state->rockets[r], width - 25);
  }
  return state;
}

void DrawFireworks(const Frame& frame, Fireworks* state) {
  if (state == nullptr || !HasTarget(frame)) return;
  if (frame.ticked) {
    const uint32_t moving =
        state->rocketCount < kMovingRockets ? state->rocketCount : kMovingRockets;
    for (uint32_t r = 0; r < moving; ++r) {
      Rocket* rocket = state->rockets[r];
      MoveRocket(state, rocket);
      if (rocket->speed <= -0.5f) {
        BurstRocket(state, rocket);
        LaunchRocket(rocket, state->layer.width - 25);
      }
    }
  }
  DrawSparks(state);
  if (frame.ticked) MoveSparks(state);
  if (frame.ticked) {
    OverlayAndFadeLayer(frame.target, &state->layer, 0.9f);
  } else {
    OverlayLayer(frame.target, &state->layer);
  }
}
