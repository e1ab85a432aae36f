#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "effects/effects.h"
#include "platform/random.h"
#include "tests/support/screen_fixture.h"

namespace {

bool SameDrop(const RainDrop& a, const RainDrop& b) {
  return std::memcmp(&a, &b, sizeof(RainDrop)) == 0;
}

// A drop that keeps waiting through every call of a test.
RainDrop WaitingDrop() { return RainDrop{0, 0, 0.0f, 1, 3.0f, 0.5f, 0.01f, 1.0e9f}; }

TEST(PlaceRainDrop, DrawsSixNumbersInTheirOrder) {
  for (uint32_t seed : {1u, 99u, 123456u}) {
    SeedRandom(seed);
    RainDrop drop{};
    PlaceRainDrop(&drop);
    const int after = NextRandom();
    SeedRandom(seed);
    const int cellJ = NextRandom() % 20;
    const int cellI = NextRandom() % 20;
    const int spread = NextRandom() % 4;
    NextRandom();  // unused
    const int rate = NextRandom() % 10;
    const int delay = NextRandom() % 50;
    EXPECT_EQ(after, NextRandom()) << "six calls, seed " << seed;
    EXPECT_EQ(drop.cellJ, cellJ);
    EXPECT_EQ(drop.cellI, cellI);
    EXPECT_EQ(drop.spread, 3.0f + spread);
    EXPECT_FLOAT_EQ(drop.rate, rate * 0.002f + 0.01f);
    EXPECT_FLOAT_EQ(drop.delay, delay / 100.0f);
    EXPECT_EQ(drop.phase, 0.0f);
    EXPECT_EQ(drop.rising, 1);
    EXPECT_EQ(drop.strength, 0.5f);
  }
}

TEST(PlaceRainDrop, StaysInsideItsRanges) {
  SeedRandom(5);
  RainDrop drop{};
  bool spreads[7] = {};
  for (int n = 0; n < 2000; ++n) {
    PlaceRainDrop(&drop);
    ASSERT_GE(drop.cellJ, 0);
    ASSERT_LE(drop.cellJ, 19);
    ASSERT_GE(drop.cellI, 0);
    ASSERT_LE(drop.cellI, 19);
    ASSERT_TRUE(drop.spread == 3.0f || drop.spread == 4.0f || drop.spread == 5.0f ||
                drop.spread == 6.0f);
    spreads[static_cast<int>(drop.spread)] = true;
    ASSERT_GE(drop.rate, 0.00999f);
    ASSERT_LE(drop.rate, 0.02801f);
    ASSERT_GE(drop.delay, 0.0f);
    ASSERT_LE(drop.delay, 0.49f);
  }
  EXPECT_TRUE(spreads[3] && spreads[4] && spreads[5] && spreads[6]);
}

struct RippleGrid : ScreenFixture {
  RainDrops rain{};
};

TEST_F(RippleGrid, DropWaitsOnceRisesFallsAndIsPlacedAgain) {
  for (RainDrop& d : rain.drops) d = WaitingDrop();
  rain.drops[0] = RainDrop{3, 4, 0.0f, 1, 4.0f, 0.5f, 0.25f, 0.3f};
  struct Step {
    float phase;
    int32_t rising;
  };
  // Call 1 only spends the delay; then 0.25 per call up to 1 and back.
  const Step steps[] = {{0.0f, 1},  {0.25f, 1}, {0.5f, 1},  {0.75f, 1},
                        {1.0f, 0},  {0.75f, 0}, {0.5f, 0},  {0.25f, 0}};
  for (const Step& s : steps) {
    DrawRippleGrid(frame, &rain, 640, 250.0f, 480, 2.0f, 0);
    EXPECT_EQ(rain.drops[0].phase, s.phase);
    EXPECT_EQ(rain.drops[0].rising, s.rising);
    EXPECT_EQ(rain.drops[0].cellJ, 3);
  }
  EXPECT_LT(rain.drops[0].delay, 0.0f);
  SeedRandom(31);
  DrawRippleGrid(frame, &rain, 640, 250.0f, 480, 2.0f, 0);  // phase reaches 0: placed again
  SeedRandom(31);
  RainDrop expected{};
  PlaceRainDrop(&expected);
  EXPECT_TRUE(SameDrop(rain.drops[0], expected));
  EXPECT_EQ(rain.drops[1].phase, 0.0f);  // the waiting drops did not move
}

TEST_F(RippleGrid, WithoutRainTheGridIsFlatBlueAndStillTurns) {
  for (RainDrop& d : rain.drops) d = RainDrop{10, 10, 1.0f, 0, 6.0f, 0.5f, 0.0f, 1.0e9f};
  frame.frameCount = 40.0f;
  DrawRippleGrid(frame, &rain, 640, 250.0f, 480, 2.0f, 0);
  std::vector<uint32_t> deepDrops(screen.pixels, screen.pixels + 640 * 480);
  for (RainDrop& d : rain.drops) d.phase = 0.0f;
  FillScreen(0);
  DrawRippleGrid(frame, &rain, 640, 250.0f, 480, 2.0f, 0);
  int lit = 0;
  for (int i = 0; i < 640 * 480; ++i) {
    const uint32_t w = screen.pixels[i];
    ASSERT_EQ(w, deepDrops[i]) << "index " << i;  // the dents are ignored
    const uint32_t r = (w >> 16) & 0xFF, g = (w >> 8) & 0xFF, b = w & 0xFF;
    ASSERT_EQ(r, g) << "index " << i;  // blue balls whiten evenly
    ASSERT_GE(b, r) << "index " << i;
    lit += w != 0;
  }
  EXPECT_GT(lit, 1000);
  FillScreen(0);
  frame.frameCount = 300.0f;
  DrawRippleGrid(frame, &rain, 640, 250.0f, 480, 2.0f, 0);
  EXPECT_NE(std::memcmp(screen.pixels, deepDrops.data(), deepDrops.size() * 4), 0);
}

TEST_F(RippleGrid, DentsAreLimitedBySpreadScaledByPhaseAndAddUp) {
  struct DentCase {
    const char* name;
    float phaseA;
    float phaseB;  // a second drop on the same cell
    int32_t i, j;
    float depth;
  };
  const DentCase cases[] = {
      {"centre", 1.0f, 0.0f, 10, 10, -0.5f},
      {"half way out", 1.0f, 0.0f, 10, 12, -0.25f},
      {"on the spread", 1.0f, 0.0f, 10, 14, 0.0f},
      {"beyond the spread", 1.0f, 0.0f, 13, 14, 0.0f},
      {"diagonal", 1.0f, 0.0f, 12, 12, -(1.0f - std::sqrt(8.0f) / 4.0f) * 0.5f},
      {"phase 0 is flat", 0.0f, 0.0f, 10, 10, 0.0f},
      {"half phase", 0.5f, 0.0f, 10, 10, -0.25f},
      {"two drops add", 1.0f, 1.0f, 10, 10, -1.0f},
      {"two drops, half way", 1.0f, 0.5f, 10, 12, -0.375f},
  };
  for (const DentCase& c : cases) {
    for (RainDrop& d : rain.drops) d = RainDrop{10, 10, 0.0f, 1, 4.0f, 0.5f, 0.0f, 0.0f};
    rain.drops[0].phase = c.phaseA;
    rain.drops[5].phase = c.phaseB;
    EXPECT_NEAR(RainDentDepth(&rain, c.i, c.j), c.depth, 1e-6f) << c.name;
  }
  // cellI goes with the outer index and cellJ with the inner one.
  for (RainDrop& d : rain.drops) d = RainDrop{2, 15, 0.0f, 1, 3.0f, 0.5f, 0.0f, 0.0f};
  rain.drops[0].phase = 1.0f;
  EXPECT_EQ(RainDentDepth(&rain, 15, 2), -0.5f);
  EXPECT_EQ(RainDentDepth(&rain, 2, 15), 0.0f);
}

TEST(DentColour, RunsFromBlueToWhiteAndSaturatesAtHalfDepth) {
  struct ColourCase {
    float depth;
    uint32_t colour;
  };
  const ColourCase cases[] = {
      {0.0f, 0xFF0000FFu},     {0.2f, 0xFF0000FFu},      // flat or raised: blue
      {-0.0625f, 0xFF007F80u},  // half way from blue to green
      {-0.125f, 0xFF00FF00u},  {-0.25f, 0xFFFFFF00u},   {-0.375f, 0xFFFF0000u},
      {-0.4375f, 0xFFFF7F7Fu},  // half way from red to white
      {-0.5f, 0xFFFFFFFFu},    {-0.75f, 0xFFFFFFFFu},   {-3.0f, 0xFFFFFFFFu},
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(DentColour(c.depth), c.colour) << c.depth;
  }
}

TEST_F(RippleGrid, RainColoursTheDentedBalls) {
  for (RainDrop& d : rain.drops) d = RainDrop{10, 10, 1.0f, 0, 6.0f, 0.5f, 0.0f, 1.0e9f};
  DrawRippleGrid(frame, &rain, 640, 250.0f, 480, 2.0f, 1);
  int reddish = 0;
  for (int i = 0; i < 640 * 480; ++i) {
    const uint32_t w = screen.pixels[i];
    reddish += ((w >> 16) & 0xFF) > (w & 0xFF);  // yellow and red show R above B
  }
  EXPECT_GT(reddish, 0);
}

// Longest run of lit pixels in any row.
int LongestRun(const Surface& screen) {
  int longest = 0;
  for (int y = 0; y < 480; ++y) {
    int run = 0;
    for (int x = 0; x < 640; ++x) {
      run = screen.pixels[y * screen.width + x] != 0 ? run + 1 : 0;
      if (run > longest) longest = run;
    }
  }
  return longest;
}

TEST_F(RippleGrid, ProjectedRadiusIsClampedBetweenOneAndTen) {
  for (RainDrop& d : rain.drops) d = WaitingDrop();
  // Far apart at a long focal length, every ball would be hundreds of
  // pixels wide; clamped to radius 10 its widest row is 19 pixels.
  DrawRippleGrid(frame, &rain, 640, 5000.0f, 480, 2.0f, 0);
  EXPECT_EQ(LongestRun(screen), 19);
  // A tiny focal length gives radius 1: only alpha bytes are cleared.
  FillScreen(0xFF202020u);
  DrawRippleGrid(frame, &rain, 640, 0.01f, 480, 2.0f, 0);
  int touched = 0;
  for (int i = 0; i < 640 * 480; ++i) {
    const uint32_t w = screen.pixels[i];
    ASSERT_TRUE(w == 0xFF202020u || w == 0x00202020u) << i;
    touched += w == 0x00202020u;
  }
  EXPECT_GE(touched, 1);
  EXPECT_LE(touched, 400);
}

}  // namespace
