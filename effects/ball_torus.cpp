// Ball torus: 50 x 30 small blue balls on a ring torus, turned about all
// three axes by the frame count and projected in perspective.
#include <cmath>
#include <cstdint>

#include "effects/effects.h"
#include "effects/truncate.h"
#include "gfx/draw.h"

namespace {

constexpr int32_t kAround = 50;  // steps around the torus
constexpr int32_t kTube = 30;    // steps around the tube
constexpr double kPi = 3.141592653589793;
constexpr uint32_t kBallColour = 0xFF0000FFu;

// The angle is formed in float, multiplied by pi in double.
double TurnAngle(int32_t step, float steps) {
  const float turns = static_cast<float>(step) / steps * 2.0f;
  return static_cast<double>(turns) * kPi;
}

}  // namespace

void DrawBallTorus(const Frame& frame, int32_t width, float focalLength, int32_t height,
                   float cameraDistance, float majorRadius, float minorRadius) {
  if (!HasTarget(frame) || frame.tables == nullptr) return;
  const FrameTables& tables = *frame.tables;
  const float cx = static_cast<float>(width / 2);
  const float cy = static_cast<float>(height / 2);

  // One index for all three axes, so the orientation repeats every 720 frames.
  // (The count stops growing at 2^24, where adding 1 no longer changes the
  // float: 32 bits hold every frame number.)
  const int32_t count = TruncateToInt32(frame.frameCount);
  const int32_t k = ((count % 720) + 720) % 720;
  const float sA = tables.rotSinA[k], cA = tables.rotCosA[k];
  const float sB = tables.rotSinB[k], cB = tables.rotCosB[k];
  const float sC = tables.rotSinC[k], cC = tables.rotCosC[k];

  // R = Rx(A) Ry(B) Rz(C).
  const float xx = cB * cC, xy = -(cB * sC), xz = sB;
  const float yx = sA * sB * cC + cA * sC, yy = cA * cC - sA * sB * sC, yz = sA * cB;
  const float zx = sA * sC - cA * sB * cC, zy = cA * sB * sC + sA * cC, zz = cA * cB;

  // The tube's circle is the same at every step around: its 30 cosines and
  // sines once, not 1500 times.
  float tubeCos[kTube];
  float tubeSin[kTube];
  for (int32_t j = 0; j < kTube; ++j) {
    const double v = TurnAngle(j, 30.0f);
    tubeCos[j] = static_cast<float>(std::cos(v));
    tubeSin[j] = static_cast<float>(std::sin(v));
  }

  for (int32_t i = 0; i < kAround; ++i) {
    const double u = TurnAngle(i, 50.0f);
    const float cu = static_cast<float>(std::cos(u));
    const float su = static_cast<float>(std::sin(u));
    for (int32_t j = 0; j < kTube; ++j) {
      const float ring = tubeCos[j] * minorRadius + majorRadius;
      const float px = ring * cu;
      const float py = ring * su;
      const float pz = tubeSin[j] * minorRadius;

      const float x = xx * px + xy * py + xz * pz;
      const float y = yx * px + yy * py - yz * pz;
      const float z = zx * px + zy * py + zz * pz;

      const float p = focalLength / (z + cameraDistance);
      const int32_t column = TruncateToInt32(x * p + cx);
      const int32_t row = TruncateToInt32(y * p + cy);
      DrawBall(frame.target, column, row, 3, kBallColour);
    }
  }
}
