// Rain-ripple grid: 20 x 20 balls on a tilted, turning plane; six drops
// press dents into it that colour the balls from blue to white.
#include "base/float_math.h"
#include "effects/effects.h"
#include "effects/truncate.h"
#include "platform/random.h"

namespace {

constexpr int32_t kGridSize = 20;
constexpr uint32_t kFlatColour = 0xFF0000FFu;
// Blue, green, yellow, red, white.
constexpr uint32_t kDentRamp[5] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFFFF00u, 0xFFFF0000u,
                                   0xFFFFFFFFu};

void AnimateDrop(RainDrop* drop) {
  if (drop->delay > 0.0f) {
    drop->delay -= 1.0f;
  } else if (drop->rising != 0) {
    drop->phase += drop->rate;
    if (drop->phase >= 1.0f) {
      drop->phase = 1.0f;
      drop->rising = 0;
    }
  } else {
    drop->phase -= drop->rate;
    if (drop->phase <= 0.0f) PlaceRainDrop(drop);
  }
}

}  // namespace

void PlaceRainDrop(RainDrop* drop) {
  drop->cellJ = NextRandom() % 20;
  drop->phase = 0.0f;
  drop->cellI = NextRandom() % 20;
  drop->rising = 1;
  drop->spread = static_cast<float>(NextRandom() % 4) + 3.0f;
  NextRandom();  // drawn but not used
  drop->strength = 0.5f;
  drop->rate = static_cast<float>(NextRandom() % 10) / 100.0f * 0.2f + 0.01f;
  drop->delay = static_cast<float>(NextRandom() % 50) / 100.0f;
}

float RainDentDepth(const RainDrops* rain, int32_t i, int32_t j) {
  float h = 0.0f;
  for (const RainDrop& drop : rain->drops) {
    const float di = static_cast<float>(i - drop.cellI);
    const float dj = static_cast<float>(j - drop.cellJ);
    const float dist = SqrtInDouble(di * di + dj * dj);
    if (dist < drop.spread) h -= (1.0f - dist / drop.spread) * drop.strength * drop.phase;
  }
  return h;
}

uint32_t DentColour(float depth) {
  float t = -depth;
  if (!(t > 0.0f)) t = 0.0f;
  if (t > 0.5f) t = 0.5f;
  t = t * 2.0f * 4.0f;
  int32_t k = static_cast<int32_t>(t);
  if (k == 4) k = 3;
  const float f = t - static_cast<float>(k);
  uint32_t colour = 0xFF000000u;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const int32_t from = static_cast<int32_t>((kDentRamp[k] >> shift) & 0xFFu);
    const int32_t to = static_cast<int32_t>((kDentRamp[k + 1] >> shift) & 0xFFu);
    const int32_t value = from + static_cast<int32_t>(static_cast<float>(to - from) * f);
    colour |= static_cast<uint32_t>(value) << shift;
  }
  return colour;
}

void DrawRippleGrid(const Frame& frame, RainDrops* rain, int32_t width, float focalLength,
                    int32_t height, float cameraDistance, int32_t raining) {
  if (!HasTarget(frame) || rain == nullptr) return;
  for (RainDrop& drop : rain->drops) AnimateDrop(&drop);

  const float tilt = 0.7853981852531433f;  // pi / 4 as a float
  const float cA = CosInDouble(tilt);
  const float sA = SinInDouble(tilt);
  int32_t count = TruncateToInt32(frame.frameCount);
  if (count < 0) count = 0;
  const float turn = static_cast<float>(count) * 0.006f;
  const float cT = CosInDouble(turn);
  const float sT = SinInDouble(turn);
  const float centreX = static_cast<float>(width) * 0.5f;
  const float centreY =
      static_cast<float>(height) * 0.5f + static_cast<float>(height) * 0.08f;

  for (int32_t i = 0; i < kGridSize; ++i) {
    for (int32_t j = 0; j < kGridSize; ++j) {
      const float u = static_cast<float>(i) * 0.1f - 0.95f;
      const float v = static_cast<float>(j) * 0.1f - 0.95f;
      float h = 0.0f;
      uint32_t colour = kFlatColour;
      if (raining != 0) {
        h = RainDentDepth(rain, i, j);
        colour = DentColour(h);
      }
      const float y1 = sA * h - cA * u;
      const float z1 = -cA * h - sA * u;
      const float x2 = v * cT - y1 * sT;
      const float d = v * sT + y1 * cT + cameraDistance;
      if (d <= 0.0001f) continue;
      const float p = focalLength / d;
      const float sx = centreX + p * x2;
      const float sy = centreY + p * z1;
      float radius = p * 3.0f;
      if (!(radius > 1.0f)) radius = 1.0f;
      if (radius > 10.0f) radius = 10.0f;
      DrawBall(frame.target, TruncateToInt32(sx), TruncateToInt32(sy), static_cast<int32_t>(radius),
               colour);
    }
  }
}
