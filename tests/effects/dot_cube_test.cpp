#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/effects.h"
#include "tests/support/screen_fixture.h"

namespace {

using DotCube = ScreenFixture;

// Centre words of a ball of colour 0xFF00FF88 over black: every channel is
// saturated there, so the word shows the radius: 255 * ((r - 1) / r)^2.
constexpr uint32_t kRadius5 = 0x00A3A3A3u;   // 163
constexpr uint32_t kRadius6 = 0x00B1B1B1u;   // 177
constexpr uint32_t kRadius10 = 0x00CECECEu;  // 206
// A corner is drawn three times at the same spot, once per edge meeting it.
constexpr uint32_t kCorner10 = 0x00E5E5E5u;  // 206, 227, 229
constexpr uint32_t kCorner20 = 0x00F2F2F2u;  // 230, 241, 242

struct EdgeBalls {
  const char* edge;
  float x0, y0;  // ball j = 1
  float dx, dy;  // step to the next ball
  uint32_t centre;
};

TEST_F(DotCube, FrameZeroIsUnrotatedWithTheFrontFaceNearerAndCornersDoubled) {
  frame.frameCount = 0.0f;
  DrawDotCube(frame, 640, 200.0f, 480, 3.0f, 8);
  // With R the identity the front face (z = -1) is at depth 2 (p = 100,
  // radius 10) and the back face at depth 4 (p = 50, radius 5); each face
  // edge has seven middle balls between its two double-size corners.
  const EdgeBalls faces[] = {
      {"front bottom", 245, 140, 25, 0, kRadius10},   {"front right", 420, 165, 0, 25, kRadius10},
      {"front top", 395, 340, -25, 0, kRadius10},     {"front left", 220, 315, 0, -25, kRadius10},
      {"back bottom", 282.5f, 190, 12.5f, 0, kRadius5}, {"back right", 370, 202.5f, 0, 12.5f, kRadius5},
      {"back top", 357.5f, 290, -12.5f, 0, kRadius5}, {"back left", 270, 277.5f, 0, -12.5f, kRadius5},
  };
  for (const EdgeBalls& e : faces) {
    for (int j = 0; j < 7; ++j) {
      int x = static_cast<int>(e.x0 + j * e.dx), y = static_cast<int>(e.y0 + j * e.dy);
      EXPECT_EQ(Pixel(x, y), e.centre) << e.edge << " ball " << j + 1 << " at " << x << "," << y;
    }
  }
  const int front[4][2] = {{220, 140}, {420, 140}, {420, 340}, {220, 340}};
  const int back[4][2] = {{270, 190}, {370, 190}, {370, 290}, {270, 290}};
  // Corner 6 (370, 290) is also reached by the radius-5 ball of its depth
  // edge at (373.3, 293.3), truncated towards it, before the edge's own
  // corner draw: 206, 227, then about 198/202/200, then 226.
  const uint32_t backCorner[4] = {kCorner10, kCorner10, 0x00E2E2E2u, kCorner10};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(Pixel(front[n][0], front[n][1]), kCorner20) << "front corner " << n;
    EXPECT_EQ(Pixel(back[n][0], back[n][1]), backCorner[n]) << "back corner " << n;
  }
  // The depth edges run from 2 to 4 in eighths: their middle ball (depth 3,
  // p = 66.7, radius 6) and every other ball of the edge from corner 0.
  const int middles[4][2] = {{253, 173}, {386, 173}, {386, 306}, {253, 306}};
  for (const auto& m : middles) EXPECT_EQ(Pixel(m[0], m[1]), kRadius6) << m[0] << "," << m[1];
  const int edge04[7][2] = {{231, 151}, {240, 160}, {247, 167}, {253, 173},
                            {258, 178}, {262, 182}, {266, 186}};
  for (const auto& b : edge04) EXPECT_NE(Pixel(b[0], b[1]), 0u) << b[0] << "," << b[1];
}

TEST_F(DotCube, NearestDepthGivesRadiusFifteenAndCornersThirtyOne) {
  // The camera moved so the unrotated front face lies at depth 3 - sqrt(3),
  // the nearest any point of the turning cube gets at distance 3.
  // Over opaque black every pixel a ball covers loses its alpha, which shows
  // the footprints exactly.
  FillScreen(0xFF000000u);
  frame.frameCount = 0.0f;
  const float nearest = 3.0f - std::sqrt(3.0f);
  DrawDotCube(frame, 640, 200.0f, 480, 1.0f + nearest, 8);
  // p = 157.7: the front bottom edge lies on row 82; its middle ball sits at
  // column 320 and covers columns 320 - 14 ... 320 + 14 (radius 15).
  auto covered = [this](int x, int y) { return (Pixel(x, y) >> 24) == 0; };
  EXPECT_FALSE(covered(305, 82));
  for (int x = 306; x <= 334; ++x) EXPECT_TRUE(covered(x, 82)) << x;
  EXPECT_FALSE(covered(335, 82));
  // The corner at column 162 reaches 30 columns to its left (radius 31).
  EXPECT_TRUE(covered(132, 82));
  EXPECT_FALSE(covered(131, 82));
  for (int x = 0; x < 131; ++x) ASSERT_FALSE(covered(x, 82)) << x;
}

TEST_F(DotCube, SegmentCountsOutsideTheUsualOne) {
  // Negative: nothing. Zero: each edge shows only its first corner.
  DrawDotCube(frame, 640, 200.0f, 480, 3.0f, -1);
  EXPECT_TRUE(ScreenIsZero());
  DrawDotCube(frame, 640, 200.0f, 480, 3.0f, 0);
  EXPECT_NE(Pixel(220, 140), 0u);
  EXPECT_NE(Pixel(270, 190), 0u);
  EXPECT_EQ(Pixel(320, 140), 0u);  // no middle balls
  EXPECT_EQ(Pixel(253, 173), 0u);
}

TEST_F(DotCube, TurnsHalfADegreePerFrameAboutEveryAxis) {
  // The index wraps at 720: frame 720 shows frame 0 again.
  frame.frameCount = 0.0f;
  DrawDotCube(frame, 640, 200.0f, 480, 3.0f, 8);
  std::vector<uint32_t> first(screen.pixels, screen.pixels + 640 * 480);
  FillScreen(0);
  frame.frameCount = 720.0f;
  DrawDotCube(frame, 640, 200.0f, 480, 3.0f, 8);
  EXPECT_EQ(std::vector<uint32_t>(screen.pixels, screen.pixels + 640 * 480), first);
  FillScreen(0);
  frame.frameCount = 100.0f;
  DrawDotCube(frame, 640, 200.0f, 480, 3.0f, 8);
  EXPECT_NE(std::vector<uint32_t>(screen.pixels, screen.pixels + 640 * 480), first);
}

}  // namespace
