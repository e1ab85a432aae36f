// Effects handed an incomplete frame record: without a target nothing is
// drawn or stepped; the turning effects without tables leave the target as
// it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effects/effects.h"
#include "platform/headless/headless.h"
#include "platform/random.h"

namespace {

TEST(EffectsFrameRecord, NoTargetDrawsAndStepsNothing) {
  HeadlessReset();
  SeedRandom(3);
  ShootingStars* stars = CreateShootingStars(64, 48);
  Starfield3D* field = CreateStarfield3D(64, 48);
  Fireworks* fireworks = CreateFireworks(64, 48);
  ASSERT_NE(stars, nullptr);
  ASSERT_NE(field, nullptr);
  ASSERT_NE(fireworks, nullptr);
  const FallingStar star = stars->stars[0];
  const Star3D fieldStar = field->stars[0];
  const Rocket rocket = *fireworks->rockets[0];

  Surface noPixels{nullptr, 64, 48, 4};
  for (const Frame& frame : {Frame{.ticked = 1}, Frame{.target = &noPixels, .ticked = 1}}) {
    DrawShootingStars(frame, stars, 0);
    DrawStarfield3D(frame, field);
    DrawFireworks(frame, fireworks);
    RainDrops rain{};
    DrawRippleGrid(frame, &rain, 64, 250.0f, 48, 2.0f, 1);
    DrawDotCube(frame, 64, 200.0f, 48, 3.0f, 8);
    DrawWaterReflection(frame);
    int32_t progress = 0;
    DrawShutters(frame, 2, &progress);
    EXPECT_EQ(progress, 0);
    DrawRingTunnel(frame, 64, 48, 400.0f, 50.0f, 50.0f, 300.0f);
    DrawBallTorus(frame, 64, 200.0f, 48, 3.0f, 1.0f, 0.3f);
  }
  EXPECT_EQ(stars->stars[0].x, star.x);
  EXPECT_EQ(stars->stars[0].y, star.y);
  EXPECT_EQ(field->stars[0].z, fieldStar.z);
  EXPECT_EQ(fireworks->rockets[0]->y, rocket.y);
  DestroyShootingStars(stars);
  DestroyStarfield3D(field);
  DestroyFireworks(fireworks);
}

TEST(EffectsFrameRecord, TurningEffectsWithoutTablesLeaveTheTargetAlone) {
  std::vector<uint32_t> pixels(640 * 480, 0x00123456u);
  Surface target{pixels.data(), 640, 480, 4};
  const Frame frame{.target = &target, .frameCount = 100.0f};
  DrawDotCube(frame, 640, 200.0f, 480, 3.0f, 8);
  DrawBallTorus(frame, 640, 200.0f, 580, 3.0f, 1.0f, 0.3f);
  EXPECT_EQ(pixels, std::vector<uint32_t>(640 * 480, 0x00123456u));
}

}  // namespace
