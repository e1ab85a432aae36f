#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/effects.h"
#include "tests/support/screen_fixture.h"

namespace {

struct BallTorus : ScreenFixture {
  // Distances from (cx, cy) of the nearest and farthest lit pixels, and the
  // highest lit row.
  struct Extent {
    double nearest = 1e9;
    double farthest = 0;
    int32_t topRow = -1;
    int lit = 0;
  };
  Extent Measure(int32_t cx, int32_t cy) {
    Extent e;
    for (int32_t y = 0; y < 480; ++y) {
      for (int32_t x = 0; x < 640; ++x) {
        if (Pixel(x, y) == 0) continue;
        const double d = std::hypot(x - cx, y - cy);
        e.nearest = std::min(e.nearest, d);
        e.farthest = std::max(e.farthest, d);
        e.topRow = std::max(e.topRow, y);
        ++e.lit;
      }
    }
    return e;
  }
};

TEST_F(BallTorus, LiesFlatAsARingOfRadius87AtFrameZero) {
  DrawBallTorus(frame, 640, 200.0f, 480, 3.0f, 1.0f, 0.3f);
  // In the picture plane the outer rim is (1 + 0.3) * 200 / 3 = 86.7 and the
  // inner one (1 - 0.3) * 200 / 3 = 46.7; the tube's near side comes out up
  // to 2 pixels further, and the balls add their radius of 3.
  const Extent e = Measure(320, 240);
  EXPECT_GT(e.lit, 0);
  EXPECT_GE(e.farthest, 86.0);
  EXPECT_LE(e.farthest, 92.0);
  EXPECT_GE(e.nearest, 42.0);
  EXPECT_LE(e.nearest, 47.0);
  // The outer rim on the centre row, at columns 320 +- 86.7.
  EXPECT_NE(Pixel(406, 240), 0u);
  EXPECT_NE(Pixel(233, 240), 0u);
  EXPECT_EQ(Pixel(320, 240), 0u);
}

TEST_F(BallTorus, BallsAreBlue) {
  frame.frameCount = 123.0f;
  DrawBallTorus(frame, 640, 200.0f, 580, 3.0f, 1.2f, 0.6f);
  int lit = 0;
  for (int32_t i = 0; i < 640 * 480; ++i) {
    const uint32_t p = screen.pixels[i];
    if (p == 0) continue;
    ++lit;
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    ASSERT_EQ(r, g) << std::hex << p;
    ASSERT_GE(b, r) << std::hex << p;
  }
  EXPECT_GT(lit, 0);
}

TEST_F(BallTorus, StartsMostlyBelowThePictureWhileRiseIs600) {
  // height = 480 - 600 + 100 = -20: the centre row is -10.
  DrawBallTorus(frame, 640, 200.0f, -20, 3.0f, 1.0f, 0.3f);
  const Extent e = Measure(320, -10);
  EXPECT_GT(e.lit, 0);
  // The top of the outer rim about 87 rows above row -10.
  EXPECT_GE(e.topRow, 76);
  EXPECT_LE(e.topRow, 81);
  EXPECT_GE(e.farthest, 86.0);
  EXPECT_LE(e.farthest, 92.0);
}

TEST_F(BallTorus, OrientationRepeatsEvery720Frames) {
  const float frames[][2] = {{0.0f, 720.0f}, {37.0f, 1477.0f}, {300.0f, 300.9f}};
  for (const auto& pair : frames) {
    std::vector<uint32_t> pictures[2];
    for (int n = 0; n < 2; ++n) {
      std::fill(screen.pixels, screen.pixels + 640 * 480, 0u);
      frame.frameCount = pair[n];
      DrawBallTorus(frame, 640, 200.0f, 580, 3.0f, 1.0f, 0.3f);
      pictures[n] = Snapshot();
    }
    EXPECT_EQ(pictures[0], pictures[1]) << "frames " << pair[0] << " and " << pair[1];
  }
}

}  // namespace
