#include <gtest/gtest.h>

#include <cmath>

#include "effects/effects.h"
#include "platform/random.h"
#include "tests/support/screen_fixture.h"

namespace {

struct ShootingStarsTest : ScreenFixture {
  ShootingStars* state = nullptr;
  void SetUp() override {
    ScreenFixture::SetUp();
    SeedRandom(77);
    state = CreateShootingStars(640, 480);
    ASSERT_NE(state, nullptr);
  }
  void TearDown() override {
    DestroyShootingStars(state);
    ScreenFixture::TearDown();
  }
  // Retires every star but the first `count`, which are placed by hand.
  void KeepStars(uint32_t count) {
    for (uint32_t j = count; j < state->starCount; ++j) state->stars[j].active = 0;
  }
  void SetStar(uint32_t j, float x, float y, float speed) {
    state->stars[j] = FallingStar{x, y, speed, 3, 1};
  }
  // One frame; tickTime 2 is even, so sparks do not move.
  void Step(int32_t tick, int32_t retire, float tickTime = 2.0f) {
    frame.ticked = tick;
    frame.tickTime = tickTime;
    DrawShootingStars(frame, state, retire);
  }
  int ActiveBursts() const {
    int n = 0;
    for (const SparkBurst& b : state->bursts) n += b.active != 0;
    return n;
  }
  // Occupies every spark slot with sparks that live long, far off the layer.
  void FillAllBursts() {
    for (SparkBurst& b : state->bursts) {
      b.active = 1;
      for (Spark& s : b.sparks) s = Spark{-1000.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1000.0f, 0xFF0000FFu};
    }
  }
};

TEST_F(ShootingStarsTest, CreationDrawsSpeedThenColumnThenRowPerStar) {
  const float speeds[3] = {0.6f, 0.8f, 1.0f};
  SeedRandom(77);
  ASSERT_EQ(state->starCount, 50u);
  for (uint32_t j = 0; j < 50; ++j) {
    const FallingStar& s = state->stars[j];
    EXPECT_EQ(s.speed, speeds[NextRandom() % 3]) << j;
    EXPECT_EQ(s.x, static_cast<float>(NextRandom() % 640)) << j;
    EXPECT_EQ(s.y, static_cast<float>(NextRandom() % 480)) << j;
    EXPECT_EQ(s.radius, 3);
    EXPECT_EQ(s.active, 1);
  }
  EXPECT_EQ(ActiveBursts(), 0);
  EXPECT_EQ(state->bounds.x1, 640);
  EXPECT_EQ(state->bounds.y1, 480);
  EXPECT_EQ(state->layer.width, 640);
  EXPECT_EQ(state->layer.height, 480);
}

TEST_F(ShootingStarsTest, RetiringStarsLeaveAtTheRightOrBottomEdge) {
  struct RetireCase {
    float x, y, speed;
    float xAfter, yAfter;
    bool bursts;
  };
  const RetireCase cases[] = {
      {100.0f, 2.0f, 1.0f, 101.0f, 480.0f, true},    // bottom while active: one burst
      {639.5f, 300.0f, 1.0f, 0.0f, 296.0f, false},   // right edge
      {639.5f, 1.0f, 1.0f, 0.0f, -3.0f, false},      // right edge first, so no burst
      {300.0f, 200.0f, 0.6f, 300.6f, 197.6f, false},  // far from both: stays
  };
  for (const RetireCase& c : cases) {
    KeepStars(1);
    SetStar(0, c.x, c.y, c.speed);
    for (SparkBurst& b : state->bursts) b.active = 0;
    Step(1, 1);
    const FallingStar& s = state->stars[0];
    EXPECT_FLOAT_EQ(s.x, c.xAfter) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(s.y, c.yAfter) << c.x << "," << c.y;
    bool reachedEdge = c.xAfter < c.x || c.yAfter > c.y || c.yAfter < 0.0f;
    EXPECT_EQ(s.active, reachedEdge ? 0 : 1) << c.x << "," << c.y;
    EXPECT_EQ(ActiveBursts(), c.bursts ? 1 : 0) << c.x << "," << c.y;
    if (c.bursts) {
      for (const Spark& spark : state->bursts[0].sparks) EXPECT_EQ(spark.x, 101.0f);
    }
  }
}

TEST_F(ShootingStarsTest, WithRetiringFromTheStartEveryStarGoesAndStaysGone) {
  // The slowest star falls 2.4 rows a tick, so 200 ticks take every star
  // across the bottom at the latest; after its burst and the fades the
  // layer and picture are empty.
  for (int frame = 0; frame < 2 * 201; ++frame) {
    Step(frame % 2, 1, static_cast<float>(frame / 2));
  }
  for (uint32_t j = 0; j < 50; ++j) EXPECT_EQ(state->stars[j].active, 0) << j;
  for (int frame = 0; frame < 200; ++frame) Step(frame % 2, 1, static_cast<float>(frame / 2));
  for (uint32_t j = 0; j < 50; ++j) EXPECT_EQ(state->stars[j].active, 0) << j;
  EXPECT_EQ(ActiveBursts(), 0);
  FillScreen(0);
  Step(0, 1);
  EXPECT_TRUE(ScreenIsZero());
}

TEST_F(ShootingStarsTest, MoreThanTwentyFiveBurstsMakeNoSparksButAllReenter) {
  for (uint32_t j = 0; j < 50; ++j) SetStar(j, 10.0f * j + 0.5f, 1.0f, 1.0f);
  const uint32_t seed = 4242;
  SeedRandom(seed);
  Step(1, 0);
  EXPECT_EQ(ActiveBursts(), 25);
  for (int n = 0; n < 25; ++n) {
    EXPECT_EQ(state->bursts[n].sparks[0].x, static_cast<float>(10 * n + 1)) << n;
  }
  for (uint32_t j = 0; j < 50; ++j) {
    EXPECT_EQ(state->stars[j].y, 480.0f) << j;
    EXPECT_EQ(state->stars[j].active, 1) << j;
  }
  // Three random numbers per spark of the 25 bursts, none for the others.
  const int next = NextRandom();
  SeedRandom(seed);
  for (int n = 0; n < 25 * 10 * 3; ++n) NextRandom();
  EXPECT_EQ(next, NextRandom());
}

TEST_F(ShootingStarsTest, StarIsNeverDrawnBelowTheBottom) {
  FillAllBursts();  // no new sparks near the bottom row
  KeepStars(1);
  SetStar(0, 320.0f, 3.0f, 1.0f);
  Step(1, 0);
  // Crossing row 0 it is already back at row 480 (column 321): only the
  // lower half of its ball shows at the top.
  EXPECT_EQ(state->stars[0].y, 480.0f);
  for (int y = 0; y < 20; ++y) {
    for (int x = 300; x < 340; ++x) EXPECT_EQ(Pixel(x, y), 0u) << x << "," << y;
  }
  EXPECT_NE(Pixel(321, 479), 0u);
  EXPECT_NE(Pixel(321, 478), 0u);
  EXPECT_EQ(Pixel(321, 477), 0u);  // dy = -3 lies on the rim
}

TEST_F(ShootingStarsTest, BurstRisesForFourteenStepsThenVanishes) {
  KeepStars(1);
  SetStar(0, 200.0f, 1.0f, 1.0f);
  Step(1, 0);
  ASSERT_EQ(state->bursts[0].active, 1);
  float vy[10];
  for (int n = 0; n < 10; ++n) {
    const Spark& s = state->bursts[0].sparks[n];
    EXPECT_EQ(s.x, 201.0f);
    EXPECT_EQ(s.y, 0.0f);
    EXPECT_EQ(s.life, 7.0f);
    EXPECT_EQ(s.decay, 0.0f);
    EXPECT_EQ(s.colour, 0xFF0000FFu);
    EXPECT_TRUE(s.vy == 1.0f || s.vy == 2.0f || s.vy == 3.0f) << s.vy;
    EXPECT_LE(std::fabs(s.vx), 5.0f);
    vy[n] = s.vy;
  }
  KeepStars(0);
  for (int step = 1; step <= 13; ++step) UpdateSparks(state);
  Step(0, 0);
  EXPECT_EQ(state->bursts[0].active, 1) << "alive after 13 steps";
  UpdateSparks(state);
  for (int n = 0; n < 10; ++n) {
    EXPECT_EQ(state->bursts[0].sparks[n].life, 0.0f);
    EXPECT_EQ(state->bursts[0].sparks[n].y, 14.0f * vy[n]);
  }
  Step(0, 0);
  EXPECT_EQ(state->bursts[0].active, 0) << "gone after 14 steps";
}

TEST_F(ShootingStarsTest, SparksStepOnlyOnOddTicks) {
  struct StepCase {
    int32_t tick;
    float tickTime;
    bool steps;
  };
  const StepCase cases[] = {
      {0, 3.0f, false}, {1, 2.0f, false}, {1, 3.0f, true}, {1, 5.9f, true}, {1, 6.5f, false},
  };
  KeepStars(0);
  for (const StepCase& c : cases) {
    state->bursts[0].active = 1;
    for (Spark& s : state->bursts[0].sparks) s = Spark{100.0f, 10.0f, 0.0f, 2.0f, 0.0f, 7.0f, 0xFF0000FFu};
    Step(c.tick, 0, c.tickTime);
    EXPECT_EQ(state->bursts[0].sparks[0].y, c.steps ? 12.0f : 10.0f) << c.tickTime;
    EXPECT_EQ(state->bursts[0].sparks[0].life, c.steps ? 6.5f : 7.0f) << c.tickTime;
  }
}

TEST_F(ShootingStarsTest, LayerIsOverlaidEveryFrameAndHalvedOnTicks) {
  KeepStars(0);
  state->layer.pixels[1000] = 0x000000F0u;
  FillScreen(0xFF111111u);
  Step(0, 0);
  EXPECT_EQ(screen.pixels[1000], 0x000000F0u);
  EXPECT_EQ(screen.pixels[1001], 0xFF111111u);
  EXPECT_EQ(state->layer.pixels[1000], 0x000000F0u);
  Step(1, 0);
  EXPECT_EQ(screen.pixels[1000], 0x000000F0u);
  EXPECT_EQ(state->layer.pixels[1000], 0x00000078u);
}

TEST(ShootingStarsCreation, SizeWithoutPixelsGivesNull) {
  EXPECT_EQ(CreateShootingStars(0, 480), nullptr);
  EXPECT_EQ(CreateShootingStars(640, -1), nullptr);
}

}  // namespace
