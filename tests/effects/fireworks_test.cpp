#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "effects/effects.h"
#include "platform/random.h"
#include "tests/support/screen_fixture.h"

namespace {

constexpr uint32_t kRocketColours[7] = {0xFFFF0000u, 0xFFFFFF00u, 0xFF0000FFu, 0xFFFF00FFu,
                                        0xFFFF6600u, 0xFF00FFFFu, 0xFF00FF9Cu};
constexpr float kSparkLife[7] = {4.0f, 3.8f, 3.5f, 4.5f, 3.2f, 5.0f, 8.0f};
constexpr double kSparkSpeed[3] = {0.5, 0.75, 1.0};
constexpr double kTwoPi = 2.0 * 3.141592653589793;

// The rocket LaunchRocket makes from the generator's next four values.
Rocket ExpectedLaunch(int32_t range) {
  Rocket r{};
  r.x = static_cast<float>(NextRandom() % (range - 24) + 25);
  r.y = static_cast<float>(-(NextRandom() % 141 + 10));
  r.speed = static_cast<float>(NextRandom() % 4 + 5);
  r.colour = kRocketColours[NextRandom() % 7];
  return r;
}

void ExpectRocket(const Rocket& actual, const Rocket& expected, const char* what) {
  EXPECT_EQ(actual.x, expected.x) << what;
  EXPECT_EQ(actual.y, expected.y) << what;
  EXPECT_EQ(actual.speed, expected.speed) << what;
  EXPECT_EQ(actual.drag, 0.0f) << what;
  EXPECT_EQ(actual.colour, expected.colour) << what;
}

TEST(FireworksCreation, SevenRocketsLaunchedInOrderAndAClearLayer) {
  HeadlessReset();
  SeedRandom(99);
  Fireworks* fw = CreateFireworks(640, 480);
  ASSERT_NE(fw, nullptr);
  EXPECT_EQ(fw->rocketCount, 7u);
  EXPECT_EQ(fw->layer.width, 640);
  EXPECT_EQ(fw->layer.height, 480);
  EXPECT_EQ(fw->layer.bytesPerPixel, 4);
  for (int32_t i = 0; i < 640 * 480; ++i) ASSERT_EQ(fw->layer.pixels[i], 0u);
  for (const Explosion& e : fw->explosions) EXPECT_EQ(e.active, 0);

  SeedRandom(99);
  for (uint32_t r = 0; r < 7; ++r) {
    const Rocket expected = ExpectedLaunch(615);
    ExpectRocket(*fw->rockets[r], expected, "rocket");
    EXPECT_GE(fw->rockets[r]->x, 25.0f);
    EXPECT_LE(fw->rockets[r]->x, 615.0f);
    EXPECT_GE(fw->rockets[r]->y, -150.0f);
    EXPECT_LE(fw->rockets[r]->y, -10.0f);
  }
  DestroyFireworks(fw);
}

TEST(FireworksCreation, RejectsSizesWithoutPixels) {
  HeadlessReset();
  const int32_t sizes[][2] = {{0, 480}, {640, 0}, {-640, 480}, {65536, 65536}};
  for (const auto& size : sizes) {
    EXPECT_EQ(CreateFireworks(size[0], size[1]), nullptr) << size[0] << "x" << size[1];
  }
  // Too narrow to choose a column: every rocket starts at column 25.
  Fireworks* narrow = CreateFireworks(40, 40);
  ASSERT_NE(narrow, nullptr);
  for (uint32_t r = 0; r < 7; ++r) EXPECT_EQ(narrow->rockets[r]->x, 25.0f);
  DestroyFireworks(narrow);
}

struct FireworksFixture : ScreenFixture {
  Fireworks* fw = nullptr;
  void SetUp() override {
    ScreenFixture::SetUp();
    SeedRandom(12345);
    fw = CreateFireworks(640, 480);
    ASSERT_NE(fw, nullptr);
  }
  void TearDown() override {
    DestroyFireworks(fw);
    ScreenFixture::TearDown();
  }
  // Rockets that never rise, reach the picture or burst.
  void ParkRockets(uint32_t from) {
    for (uint32_t r = from; r < 4; ++r) {
      Rocket* rocket = fw->rockets[r];
      rocket->y = -100000.0f;
      rocket->speed = 0.0f;
      rocket->drag = 0.0f;
    }
  }
  // Rocket 0 bursts on the next tick at column 200, row 299.
  void ArmRocket() {
    Rocket* rocket = fw->rockets[0];
    rocket->x = 200.5f;
    rocket->y = 300.0f;
    rocket->speed = -0.4f;
    rocket->drag = 0.11f;
    rocket->colour = 0xFF00FFFFu;
  }
  // Slots whose sparks stay far outside the picture.
  void OccupySlots(int32_t count) {
    for (int32_t s = 0; s < count; ++s) {
      Explosion& e = fw->explosions[s];
      e.active = 1;
      for (Spark& p : e.particles) p = Spark{-1000.0f, -1000.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0x123u};
    }
  }
  void Frame(int32_t tick) {
    frame.ticked = tick;
    DrawFireworks(frame, fw);
  }
  bool LayerRowLit(int32_t y) const {
    for (int32_t x = 0; x < 640; ++x) {
      if (fw->layer.pixels[y * 640 + x] != 0) return true;
    }
    return false;
  }
};

TEST_F(FireworksFixture, RocketFromRowMinus150IsFirstDrawnOnItsThirtiethTickAtRow0) {
  Rocket* rocket = fw->rockets[0];
  rocket->x = 100.0f;
  rocket->y = -150.0f;
  rocket->speed = 5.0f;
  rocket->drag = 0.0f;
  rocket->colour = 0xFFFF0000u;
  ParkRockets(1);
  for (int tick = 1; tick <= 29; ++tick) {
    Frame(1);
    for (int32_t y = 0; y < 480; ++y) ASSERT_FALSE(LayerRowLit(y)) << "tick " << tick;
  }
  Frame(1);
  // A ball of radius 3 centred on row 0 covers rows 0 ... 2.
  EXPECT_TRUE(LayerRowLit(0));
  EXPECT_TRUE(LayerRowLit(2));
  EXPECT_FALSE(LayerRowLit(3));
}

struct BurstCase {
  float startRow;
  float speed;
  int32_t burstRow;
};

TEST_F(FireworksFixture, BurstRowDependsOnSpeedAndStartRow) {
  const BurstCase cases[] = {
      {-150.0f, 8.0f, 447}, {-10.0f, 8.0f, 451}, {-15.0f, 8.0f, 446}, {-16.0f, 8.0f, 453},
      {-150.0f, 5.0f, 274}, {-10.0f, 5.0f, 274}, {-14.0f, 5.0f, 270},
  };
  for (const BurstCase& c : cases) {
    for (Explosion& e : fw->explosions) e.active = 0;
    Rocket* rocket = fw->rockets[0];
    *rocket = Rocket{};
    rocket->x = 300.0f;
    rocket->y = c.startRow;
    rocket->speed = c.speed;
    rocket->colour = 0xFFFFFF00u;
    ParkRockets(1);
    int ticks = 0;
    while (fw->explosions[0].active == 0 && ticks < 1000) {
      Frame(1);
      ++ticks;
    }
    ASSERT_EQ(fw->explosions[0].active, 1) << "from " << c.startRow;
    // The sparks have made their first step away from the burst point.
    const Spark& spark = fw->explosions[0].particles[0];
    EXPECT_EQ(std::lround(spark.y + spark.vy), c.burstRow)
        << "speed " << c.speed << " from " << c.startRow;
    EXPECT_EQ(spark.colour, 0xFFFFFF00u);
    // Relaunched below the picture at once.
    EXPECT_LE(rocket->y, -10.0f);
    EXPECT_GE(rocket->y, -150.0f);
  }
}

TEST_F(FireworksFixture, BurstDrawsOneSlotChoiceBeforeEachSlotTried) {
  ParkRockets(1);
  ArmRocket();
  OccupySlots(3);
  SeedRandom(4242);
  Frame(1);

  SeedRandom(4242);
  int32_t k = 0;
  for (int slot = 0; slot <= 3; ++slot) k = NextRandom() % 7;
  const Explosion& e = fw->explosions[3];
  EXPECT_EQ(e.active, 1);
  EXPECT_EQ(e.falling, 0);
  EXPECT_EQ(e.colourIndex, 0.0f);
  EXPECT_EQ(e.colours[0], 0xFF00FFFFu);
  EXPECT_EQ(e.colours[1], 0u);
  for (int n = 0; n < 100; ++n) {
    const float unit = static_cast<float>(NextRandom()) / 32767.0f;
    const float a = static_cast<float>(static_cast<double>(unit) * kTwoPi);
    const int j = NextRandom() % 3;
    const float vx = static_cast<float>((NextRandom() % 6 + 1) * std::cos(static_cast<double>(a)) *
                                        kSparkSpeed[j]);
    const float vy = static_cast<float>((NextRandom() % 6 + 1) * std::sin(static_cast<double>(a)) *
                                        kSparkSpeed[j]);
    const Spark& p = e.particles[n];
    ASSERT_EQ(p.vx, vx) << "spark " << n;
    ASSERT_EQ(p.vy, vy) << "spark " << n;
    // One expanding step after the burst at (200, 299).
    ASSERT_EQ(p.x, 200.0f - vx) << "spark " << n;
    ASSERT_EQ(p.y, 299.0f - vy) << "spark " << n;
    ASSERT_EQ(p.life, kSparkLife[k] - 0.28f) << "spark " << n;
    ASSERT_EQ(p.decay, 0.0f);
    ASSERT_EQ(p.colour, 0xFF00FFFFu);
  }
  ExpectRocket(*fw->rockets[0], ExpectedLaunch(615), "relaunched rocket");
  // The busy slots are left as they were.
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(fw->explosions[slot].particles[0].colour, 0x123u);
}

TEST_F(FireworksFixture, NoSparksWhenAllTenSlotsAreBusy) {
  ParkRockets(1);
  ArmRocket();
  OccupySlots(10);
  SeedRandom(4242);
  Frame(1);

  for (const Explosion& e : fw->explosions) {
    EXPECT_EQ(e.particles[0].colour, 0x123u);
    EXPECT_EQ(e.particles[99].x, -1000.0f);
  }
  SeedRandom(4242);
  for (int slot = 0; slot < 10; ++slot) NextRandom();
  ExpectRocket(*fw->rockets[0], ExpectedLaunch(615), "relaunched rocket");
}

TEST_F(FireworksFixture, RocketsFourToSixNeverMove) {
  Rocket before[3];
  for (int r = 0; r < 3; ++r) before[r] = *fw->rockets[4 + r];
  bool burst = false;  // the first four do rise and burst meanwhile
  for (int frame = 0; frame < 600; ++frame) {
    Frame(frame % 2);
    for (const Explosion& e : fw->explosions) burst = burst || e.active;
  }
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(std::memcmp(&before[r], fw->rockets[4 + r], sizeof(Rocket)), 0) << "rocket " << 4 + r;
  }
  EXPECT_TRUE(burst);
}

TEST_F(FireworksFixture, LayerIsOverlaidEveryFrameAndFadedOnTicks) {
  ParkRockets(0);
  const int32_t at = 10 * 640 + 10;
  fw->layer.pixels[at] = 0x00646464u;

  Frame(0);
  EXPECT_EQ(screen.pixels[at], 0x00646464u);
  EXPECT_EQ(fw->layer.pixels[at], 0x00646464u);

  screen.pixels[at] = 0;
  Frame(1);
  EXPECT_EQ(screen.pixels[at], 0x00646464u);  // overlaid before the fade
  EXPECT_EQ(fw->layer.pixels[at], 0x005A5A5Au);  // 100 * 0.9
  EXPECT_EQ(screen.pixels[at + 1], 0u);         // empty layer words are transparent
}

TEST_F(FireworksFixture, SparksExpandThenStandThenSinkAndVanish) {
  ParkRockets(0);
  Explosion& e = fw->explosions[0];
  e.active = 1;
  e.colours[0] = 0xFFFFFFFFu;
  for (Spark& p : e.particles) p = Spark{300.0f, 300.0f, 1.0f, 2.0f, 0.0f, 0.9f, 0xFFFFFFFFu};
  const Spark& p = e.particles[99];

  // Sparks are drawn on frames without a tick too, and do not move then.
  Frame(0);
  EXPECT_NE(fw->layer.pixels[300 * 640 + 300], 0u);
  EXPECT_EQ(p.x, 300.0f);

  Frame(1);  // expanding: 0.28 of life, one step outwards
  EXPECT_EQ(e.falling, 0);
  EXPECT_EQ(p.x, 299.0f);
  EXPECT_EQ(p.y, 298.0f);
  EXPECT_FLOAT_EQ(p.life, 0.62f);

  int ticks = 1;
  bool sank = false;
  while (e.active && ticks < 100) {
    const float life = p.life;
    const float y = p.y;
    Frame(1);
    ++ticks;
    if (!e.active) break;
    EXPECT_EQ(e.falling, 1);
    EXPECT_EQ(p.x, 299.0f);
    if (life > 0.5f) {
      EXPECT_EQ(p.y, y) << "standing still at life " << life;
    } else {
      EXPECT_EQ(p.y, y - 0.25f) << "sinking at life " << life;
      sank = true;
    }
    EXPECT_FLOAT_EQ(p.life, life - 0.02f);
  }
  EXPECT_TRUE(sank);
  EXPECT_EQ(e.active, 0);
  // 0.62 down to 0 at 0.02 a tick, plus the first tick and the frame that
  // sees the spent sparks.
  EXPECT_GE(ticks, 31);
  EXPECT_LE(ticks, 34);
}

}  // namespace
