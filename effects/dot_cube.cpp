// Dotted cube: twelve edges of nine green balls each, tumbling about all
// three axes with the frame count; the corner balls are twice as large.
#include "effects/effects.h"
#include "effects/truncate.h"

namespace {

struct Corner {
  float x;
  float y;
  float z;
};

constexpr Corner kCorners[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                               {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
constexpr uint32_t kCubeColour = 0xFF00FF88u;

}  // namespace

void DrawDotCube(const Frame& frame, int32_t width, float focalLength, int32_t height,
                 float cameraDistance, int32_t segments) {
  if (segments < 0 || !HasTarget(frame) || frame.tables == nullptr) return;
  const FrameTables& tables = *frame.tables;
  const float cx = static_cast<float>(width / 2);
  const float cy = static_cast<float>(height / 2);
  int32_t k = TruncateToInt32(frame.frameCount) % 720;
  if (k < 0) k += 720;
  const float sA = tables.rotSinA[k], cA = tables.rotCosA[k];
  const float sB = tables.rotSinB[k], cB = tables.rotCosB[k];
  const float sC = tables.rotSinC[k], cC = tables.rotCosC[k];
  // The rows of Rx(A) * Ry(B) * Rz(C).
  const float xx = cB * cC, xy = -(cB * sC), xz = sB;
  const float yx = sA * sB * cC + cA * sC, yy = cA * cC - sA * sB * sC, yz = sA * cB;
  const float zx = sA * sC - cA * sB * cC, zy = cA * sB * sC + sA * cC, zz = cA * cB;

  for (const auto& edge : kEdges) {
    const Corner& a = kCorners[edge[0]];
    const Corner& b = kCorners[edge[1]];
    for (int32_t j = 0; j <= segments; ++j) {
      // With no segments each edge shows its first corner only.
      const float m = segments == 0 ? 0.0f : static_cast<float>(j) / static_cast<float>(segments);
      const float px = (1.0f - m) * a.x + m * b.x;
      const float py = (1.0f - m) * a.y + m * b.y;
      const float pz = (1.0f - m) * a.z + m * b.z;
      const float x = xx * px + xy * py + xz * pz;
      const float y = yx * px + yy * py - yz * pz;
      const float z = zx * px + zy * py + zz * pz;
      const float d = z + cameraDistance;
      const float p = focalLength / d;
      const float sx = x * p + cx;
      const float sy = y * p + cy;
      float q = focalLength * 0.01f / d * 10.0f;
      if (j == 0 || j == segments) q = q * 2.0f;
      if (!(q > 2.0f)) q = 2.0f;
      DrawBall(frame.target, TruncateToInt32(sx), TruncateToInt32(sy), TruncateToInt32(q),
               kCubeColour);
    }
  }
}
