#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/clock.h"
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

  // The tick flag of each next frame's record, as the effects see it.
  std::vector<int> TicksOver(int frames, float ms) {
    std::vector<int> ticks;
    for (int i = 0; i < frames; ++i) {
      AdvanceFrameClocks(screen, ms);
      ticks.push_back(ScreenFrame(screen).ticked);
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
  // The next frame's record carries the clocks as they now stand.
  const Frame frame = ScreenFrame(screen);
  EXPECT_EQ(frame.ticked, 0);
  EXPECT_EQ(frame.frameCount, 1.0f);
  EXPECT_EQ(frame.tickTime, screen->tickTime);
  EXPECT_EQ(frame.target, screen);
  EXPECT_EQ(frame.tables, &screen->tables);
}

// The frame limiter on the virtual clock (120000 counts a second, 1000 a
// frame): each frame does some work (whole milliseconds of the clock), then
// waits for its due time; what it measures and where the clock stands.
struct PacingCase {
  const char* what;
  std::vector<uint32_t> workMs;       // per frame
  std::vector<uint64_t> frameCounts;  // the length each frame measures
};

TEST(Pacing, FramesFollowTheScheduleAndCatchUpBoundedly) {
  const PacingCase cases[] = {
      {"steady frames end exactly on the schedule", {0, 3, 8, 1}, {1000, 1000, 1000, 1000}},
      // 10 ms of work: 200 counts late; the next frame makes up for it.
      {"a late frame is followed by a shorter one", {10, 0, 2}, {1200, 800, 1000}},
      {"two late frames in a row", {9, 9, 0, 0}, {1080, 1080, 840, 1000}},
      // 41 ms: 3920 counts late, under four frames: the frames after it
      // start at once until the schedule is met, then it holds.
      {"a preempted frame is caught up", {41, 2, 2, 2, 2, 0, 0}, {4920, 240, 240, 240, 240, 120, 1000}},
      // 45 ms: owed more than four frames, so the schedule starts again at
      // its end and the frames after it are whole, not hurried.
      {"a stall restarts the schedule", {45, 0, 5}, {5400, 1000, 1000}},
      {"frames longer than the target are never paced", {20, 20, 20, 20}, {2400, 2400, 2400, 2400}},
  };
  for (const PacingCase& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessReset();
    SleepMilliseconds(5);  // the show starts at some counter value
    const uint64_t start = HeadlessCounter();
    FrameSchedule schedule = StartFrameSchedule(start, 120);
    uint64_t end = start;
    for (size_t i = 0; i < c.workMs.size(); ++i) {
      if (c.workMs[i] > 0) SleepMilliseconds(c.workMs[i]);
      const float ms = PaceFrame(&schedule, 120000);
      end += c.frameCounts[i];
      EXPECT_EQ(HeadlessCounter(), end) << "frame " << i;
      EXPECT_EQ(ms, CountsToMs(0, c.frameCounts[i], 120000)) << "frame " << i;
    }
  }
}

TEST(Pacing, SteadyFramesMeasureTheTargetInFloat) {
  HeadlessReset();
  FrameSchedule schedule = StartFrameSchedule(HeadlessCounter(), 120);
  for (int i = 0; i < 3; ++i) {
    const float ms = PaceFrame(&schedule, 120000);
    uint32_t bits = 0;
    std::memcpy(&bits, &ms, sizeof bits);
    EXPECT_EQ(bits, 0x41055555u);  // 8.333333f, the target
  }
}

// A frequency that 120 does not divide: frame n is due at exactly
// start + floor(n * frequency / 120), however long the show runs.
TEST(Pacing, TheFractionOfACountIsCarriedNotLost) {
  for (uint64_t frequency : {uint64_t{1000007}, uint64_t{10000000}, uint64_t{3579545}}) {
    HeadlessReset();
    const uint64_t start = HeadlessCounter();
    FrameSchedule schedule = StartFrameSchedule(start, 120);
    for (uint64_t n = 1; n <= 5000; ++n) {
      PaceFrame(&schedule, frequency);
      ASSERT_EQ(HeadlessCounter(), start + n * frequency / 120) << frequency << " frame " << n;
    }
  }
}

}  // namespace
