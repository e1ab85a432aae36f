// Ring tunnel: forty winding rings of 32 balls grow out of the middle of
// the picture, coloured from a five-colour ramp that cycles over time.
#include <cmath>
#include <cstdint>

#include "base/float_math.h"
#include "effects/effects.h"
#include "effects/truncate.h"
#include "gfx/draw.h"

namespace {

constexpr int32_t kRings = 40;
constexpr int32_t kBallsPerRing = 32;
constexpr int32_t kRampSize = 5;
constexpr uint32_t kRamp[kRampSize] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFFFF00u, 0xFFFF0000u,
                                       0xFFFFFFFFu};

int32_t Channel(uint32_t colour, int shift) {
  return static_cast<int32_t>((colour >> shift) & 0xFFu);
}

}  // namespace

uint32_t RingTunnelColour(float z, float depthRange, float phase) {
  const float u = z / depthRange * 4.0f - phase;
  float cu = static_cast<float>(std::fmod(static_cast<double>(u), 5.0));
  if (cu < 0.0f) cu += 5.0f;
  // A tiny negative remainder rounds up to exactly 5 (the same place as 0);
  // a non-finite phase gives no place at all.
  if (!(cu >= 0.0f && cu <= 5.0f)) cu = 0.0f;
  const int32_t k = static_cast<int32_t>(cu) % kRampSize;
  const float f = cu - FloorInDouble(cu);
  const uint32_t from = kRamp[k];
  const uint32_t to = kRamp[(k + 1) % kRampSize];
  uint32_t colour = 0xFF000000u;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const int32_t c0 = Channel(from, shift);
    const int32_t c1 = Channel(to, shift);
    const int32_t c =
        static_cast<int32_t>(static_cast<float>(c1 - c0) * f + static_cast<float>(c0));
    colour |= static_cast<uint32_t>(c & 0xFF) << shift;
  }
  return colour;
}

void DrawRingTunnel(const Frame& frame, int32_t width, int32_t height, float depthRange,
                    float swayAmplitude, float ringOffset, float focalLength) {
  // The depth wrap below only ends for a positive range.
  if (!(depthRange > 0.0f) || !HasTarget(frame)) return;

  const float count = frame.frameCount;
  const float swayX = SinInDouble(count * 0.003f) * swayAmplitude;
  const float swayY = CosInDouble(count * 0.002f) * swayAmplitude;
  const float phase = count * 0.05f;
  const float cx = static_cast<float>(width) * 0.5f;
  const float cy = static_cast<float>(height) * 0.5f;

  for (int32_t m = 0; m < kRings; ++m) {
    const float o = static_cast<float>(m) / 40.0f;
    float z = o * depthRange + phase;
    while (z > depthRange) {
      const float wrapped = z - depthRange;
      if (!(wrapped < z)) break;  // too large to move by one range
      z = wrapped;
    }

    const float angle = o * 6.28318f + phase;
    const float offX = SinInDouble(angle) * ringOffset;
    const float offY = CosInDouble(angle) * ringOffset;
    const uint32_t colour = RingTunnelColour(z, depthRange, phase);

    const float p = focalLength / ((focalLength - z) + focalLength);
    const float size = p * 6.0f;
    const int32_t radius = TruncateToInt32(size > 1.0f ? size : 1.0f);

    for (int32_t i = 0; i < kBallsPerRing; ++i) {
      const float a = static_cast<float>(i) * 0.03125f * 2.0f * 3.1415927f;
      const int32_t column = TruncateToInt32((CosInDouble(a) * z + offX + swayX) * p + cx);
      const int32_t row = TruncateToInt32((SinInDouble(a) * z + offY + swayY) * p + cy);
      DrawBall(frame.target, column, row, radius, colour);
    }
  }
}
