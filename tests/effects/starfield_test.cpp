#include <gtest/gtest.h>

#include <cmath>

#include "effects/effects.h"
#include "platform/headless/headless.h"
#include "platform/random.h"
#include "tests/support/screen_fixture.h"

namespace {

struct StarfieldTest : ScreenFixture {
  Starfield3D* state = nullptr;
  void SetUp() override {
    ScreenFixture::SetUp();
    SeedRandom(2024);
    state = CreateStarfield3D(640, 480);
    ASSERT_NE(state, nullptr);
  }
  void TearDown() override {
    DestroyStarfield3D(state);
    ScreenFixture::TearDown();
  }
  void Step(int32_t tick, uint32_t tickCount) {
    frame.ticked = tick;
    frame.tickTime = static_cast<float>(tickCount);
    DrawStarfield3D(frame, state);
  }
  // Leaves a single star, placed by hand.
  void OneStar(float x, float y, float z, float speed) {
    state->starCount = 1;
    state->stars[0] = Star3D{x, y, z, speed, 0x00, 0x00, 0xFF, 0};
  }
};

struct Placement {
  float speed, x, y, z;
  uint8_t red, green, blue;
};

// The placing order: speed, column, row, colour.
Placement NextPlacement() {
  static const uint8_t colours[4][3] = {
      {0x40, 0x00, 0xFF}, {0x38, 0x00, 0xFF}, {0x1C, 0x1C, 0xFF}, {0x00, 0x00, 0xFF}};
  Placement p;
  p.speed = static_cast<float>(NextRandom() % 4 + 2);
  p.x = static_cast<float>(NextRandom() % 640 - 240);  // the half height
  p.y = static_cast<float>(NextRandom() % 480 - 320);  // the half width
  p.z = 320.0f;
  const uint8_t* c = colours[NextRandom() % 4];
  p.red = c[0];
  p.green = c[1];
  p.blue = c[2];
  return p;
}

void ExpectPlaced(const Star3D& s, const Placement& p, int index) {
  EXPECT_EQ(s.speed, p.speed) << index;
  EXPECT_EQ(s.x, p.x) << index;
  EXPECT_EQ(s.y, p.y) << index;
  EXPECT_EQ(s.z, p.z) << index;
  EXPECT_EQ(s.red, p.red) << index;
  EXPECT_EQ(s.green, p.green) << index;
  EXPECT_EQ(s.blue, p.blue) << index;
}

TEST_F(StarfieldTest, CreationPlacesEveryStarAndFillsTheTables) {
  EXPECT_EQ(state->starCount, 100);
  EXPECT_EQ(state->halfWidth, 320);
  EXPECT_EQ(state->halfHeight, 240);
  EXPECT_EQ(state->originX, 0);
  EXPECT_EQ(state->originY, 0);
  EXPECT_EQ(state->wobbleLength, 380.0f);
  SeedRandom(2024);
  for (int i = 0; i < 100; ++i) ExpectPlaced(state->stars[i], NextPlacement(), i);
  EXPECT_EQ(state->wobbleSin[0], 0.0f);
  EXPECT_EQ(state->wobbleCos[0], 100.0f);
  EXPECT_NEAR(state->wobbleSin[95], 100.0f, 1e-4f);  // a quarter turn
  EXPECT_NEAR(state->wobbleCos[190], -100.0f, 1e-4f);
  for (int i = 0; i < 640 * 480; ++i) ASSERT_EQ(state->layer.pixels[i], 0u);
}

TEST_F(StarfieldTest, FreshStarsHaveRadiusZeroUntilTwentyNearer) {
  FillScreen(0xFFFFFFFFu);
  Step(0, 0);
  EXPECT_TRUE(ScreenIsZero()) << "fresh stars, no tick";
  Step(1, 1);
  EXPECT_TRUE(ScreenIsZero()) << "one tick: every star at least 315 deep";

  // Five a tick: radius 16 - z / 20 is 0 down to depth 301, 1 (which leaves
  // the colour beneath unchanged) down to 281, and 2 from depth 280.
  OneStar(0.0f, 0.0f, 320.0f, 5.0f);
  for (uint32_t tick = 1; tick <= 7; ++tick) {
    Step(1, tick);
    EXPECT_TRUE(ScreenIsZero()) << "tick " << tick << " depth " << state->stars[0].z;
  }
  Step(1, 8);
  EXPECT_EQ(state->stars[0].z, 280.0f);
  EXPECT_FALSE(ScreenIsZero());
}

TEST_F(StarfieldTest, StarProjectedOutsideOrPastTheViewerIsPlacedAgain) {
  struct OutsideCase {
    const char* name;
    float x, y, z, speed;
  };
  // At tick 0 the vanishing point is (320, 340): wobble sine 0, cosine 100.
  const OutsideCase cases[] = {
      {"right of the picture", 399.0f, 0.0f, 320.0f, 2.0f},  // the largest placed x
      {"left of the picture", -330.0f, 0.0f, 320.0f, 2.0f},
      {"above the picture", 0.0f, 200.0f, 320.0f, 2.0f},
      {"below the picture", 0.0f, -460.0f, 320.0f, 2.0f},
      {"past the viewer", 0.0f, 0.0f, 5.0f, 5.0f},
  };
  for (const OutsideCase& c : cases) {
    OneStar(c.x, c.y, c.z, c.speed);
    SeedRandom(606);
    FillScreen(0xFFFFFFFFu);
    Step(1, 0);
    SeedRandom(606);
    ExpectPlaced(state->stars[0], NextPlacement(), 0);
    EXPECT_TRUE(ScreenIsZero()) << c.name << ": never seen";
  }
  // Inside the picture it only moves nearer.
  OneStar(0.0f, 0.0f, 320.0f, 2.0f);
  Step(1, 0);
  EXPECT_EQ(state->stars[0].z, 318.0f);
  EXPECT_EQ(state->screenX[0], 320.0f);
  EXPECT_EQ(state->screenY[0], 340.0f);
}

TEST_F(StarfieldTest, DepthSortIsStableAndCarriesTheScreenPositions) {
  state->starCount = 5;
  const float depths[5] = {5.0f, 7.0f, 5.0f, 9.0f, 7.0f};
  for (int i = 0; i < 5; ++i) {
    state->stars[i] = Star3D{static_cast<float>(i), 0.0f, depths[i], 2.0f, 0, 0, 0xFF, 0};
    state->screenX[i] = 100.0f + i;
    state->screenY[i] = 200.0f + i;
  }
  Step(0, 0);  // no tick: nothing moves, only the sort
  const int order[5] = {3, 1, 4, 0, 2};
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(state->stars[n].x, static_cast<float>(order[n])) << n;
    EXPECT_EQ(state->screenX[n], 100.0f + order[n]) << n;
    EXPECT_EQ(state->screenY[n], 200.0f + order[n]) << n;
  }
}

TEST_F(StarfieldTest, FramesWithoutATickDrawAtTheLastProjection) {
  OneStar(0.0f, 0.0f, 200.0f, 2.0f);
  Step(1, 0);  // projected at (320, 340), then 198 deep: radius 6
  for (int i = 0; i < 640 * 480; ++i) state->layer.pixels[i] = 0;
  Step(0, 0);
  EXPECT_NE(Pixel(320, 340), 0u);
  EXPECT_NE(Pixel(325, 340), 0u);
  EXPECT_EQ(Pixel(326, 340), 0u);
  EXPECT_EQ(Pixel(314, 340), 0u);
  EXPECT_EQ(Pixel(320, 346), 0u);
  EXPECT_EQ(state->stars[0].z, 198.0f);
}

TEST_F(StarfieldTest, LayerReplacesTheWholePicture) {
  FillScreen(0xFF123456u);
  state->layer.pixels[7] = 0x00ABCDEFu;
  Step(0, 0);
  for (int i = 0; i < 640 * 480; ++i) {
    ASSERT_EQ(screen.pixels[i], i == 7 ? 0x00ABCDEFu : 0u) << i;
  }
}

TEST_F(StarfieldTest, LayerIsHalvedOnTicksOnly) {
  state->starCount = 0;
  state->layer.pixels[10] = 0x80808080u;
  Step(0, 0);
  EXPECT_EQ(state->layer.pixels[10], 0x80808080u);
  Step(1, 1);
  EXPECT_EQ(state->layer.pixels[10], 0x40404040u);
}

TEST(StarfieldCreation, FailedAllocationsReturnNullAndLeakNothing) {
  HeadlessReset();
  Starfield3D* state = nullptr;
  int64_t allowed = 0;
  for (; allowed < 32 && state == nullptr; ++allowed) {
    HeadlessFailPageAllocationsAfter(allowed);
    state = CreateStarfield3D(640, 480);
  }
  HeadlessFailPageAllocationsAfter(-1);
  ASSERT_NE(state, nullptr) << "creation needs more than 32 allocations";
  EXPECT_GT(allowed, 1);
  DestroyStarfield3D(state);
  EXPECT_EQ(CreateStarfield3D(1, 480), nullptr);
  EXPECT_EQ(CreateStarfield3D(640, 0), nullptr);
}

}  // namespace
