#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/headless/headless.h"
#include "shell/frame_loop.h"
#include "shell/screen.h"

namespace {

struct ClockFixture : ::testing::Test {
  Screen* screen = nullptr;
  void SetUp() override {
    HeadlessReset();
    screen = CreateScreen(nullptr);
    ASSERT_NE(screen, nullptr);
    tickElapsed = 0;
  }
  void TearDown() override { DestroyScreen(screen); }

  std::vector<int> TicksOver(int frames, float ms) {
    std::vector<int> ticks;
    for (int i = 0; i < frames; ++i) {
      AdvanceFrameClocks(screen, ms);
      ticks.push_back(tickElapsed);
    }
    return ticks;
  }
};

TEST_F(ClockFixture, SteadyTargetFramesTickOnEverySecondFrame) {
  std::vector<int> ticks = TicksOver(2000, screen->targetFrameMs);
  EXPECT_NEAR(screen->tickDelta, 0.5f, 1e-6f);
  for (size_t i = 3; i < ticks.size(); ++i) {
    ASSERT_NE(ticks[i], ticks[i - 1]) << "frame " << i;
  }
  EXPECT_NEAR(screen->tickTime, 1000.0f, 0.01f);
  EXPECT_EQ(screen->frameCount, 2000.0f);
}

TEST_F(ClockFixture, TwentyMillisecondFramesTickOnEveryFrame) {
  std::vector<int> ticks = TicksOver(50, 20.0f);
  EXPECT_NEAR(screen->tickDelta, 1.2f, 1e-6f);
  for (int t : ticks) EXPECT_EQ(t, 1);
  // A flag, not a count: 50 frames of 20 ms are one second but only 50 steps.
  EXPECT_EQ(screen->seconds, 1);
}

TEST_F(ClockFixture, SecondsRolloverDropsTheExcess) {
  TicksOver(99, 10.0f);
  EXPECT_EQ(screen->seconds, 0);
  AdvanceFrameClocks(screen, 15.0f);  // 990 + 15 = 1005: one second, excess dropped
  EXPECT_EQ(screen->seconds, 1);
  EXPECT_EQ(screen->msAccum, 0.0f);
  EXPECT_FLOAT_EQ(screen->fps, 1000.0f / 15.0f);
  EXPECT_EQ(screen->frameMs, 15.0f);
}

TEST_F(ClockFixture, FrameCountStandsStillAt2To24) {
  screen->frameCount = 16777215.0f;
  AdvanceFrameClocks(screen, screen->targetFrameMs);
  EXPECT_EQ(screen->frameCount, 16777216.0f);
  AdvanceFrameClocks(screen, screen->targetFrameMs);
  EXPECT_EQ(screen->frameCount, 16777216.0f);
}

TEST_F(ClockFixture, FirstFrameHasNoTick) {
  AdvanceFrameClocks(screen, screen->targetFrameMs);
  EXPECT_EQ(tickElapsed, 0);
}

TEST_F(ClockFixture, PacingSleepsUntilTheTargetAndMeasuresInFloat) {
  screen->frameStart = HeadlessCounter();
  float ms = PaceFrame(screen);
  EXPECT_EQ(ms, screen->targetFrameMs);
}

}  // namespace
