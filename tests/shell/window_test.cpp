#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless.h"
#include "platform/window.h"
#include "shell/screen.h"
#include "shell/startup.h"
#include "shell/window.h"

namespace {

constexpr intptr_t kKeyUpBits = static_cast<intptr_t>(0xC0000001u);

// Runs the presentation on the headless backend; `script` is called after
// each presented frame with its index and may post messages.
struct LoopRun {
  int exitCode = -1;
  uint64_t frames = 0;
  std::vector<uint32_t> firstPixels;
};

using Script = void (*)(uint64_t frame);
Script gScript = nullptr;
LoopRun* gRun = nullptr;

void Sink(const uint32_t* pixels, int width, int height, void*) {
  uint64_t frame = gRun->frames++;
  if (frame == 0) gRun->firstPixels.assign(pixels, pixels + width * height);
  if (gScript) gScript(frame);
  if (frame > 1000) HeadlessPostMessage(MSG_CLOSE, 0, 0);  // safety net
}

LoopRun RunWith(Script script, int monitorWidth = 1920, int monitorHeight = 1080) {
  LoopRun run;
  HeadlessReset();
  HeadlessSetMonitorSize(monitorWidth, monitorHeight);
  gScript = script;
  gRun = &run;
  HeadlessSetFrameSink(Sink, nullptr);
  run.exitCode = RunPresentation();
  gRun = nullptr;
  return run;
}

TEST(FrameLoop, EscapeReleaseEndsWithZeroAndThatFrameIsStillPresented) {
  LoopRun run = RunWith([](uint64_t frame) {
    if (frame == 4) HeadlessPostMessage(MSG_KEYUP, VKEY_ESCAPE, kKeyUpBits);
  });
  EXPECT_EQ(run.exitCode, 0);
  // Frames 0..4, then frame 5 in whose pump the quit arrives.
  EXPECT_EQ(run.frames, 6u);
  EXPECT_EQ(gScreen, nullptr);
}

TEST(FrameLoop, OtherKeysAndHeldEscapeDoNothing) {
  LoopRun run = RunWith([](uint64_t frame) {
    if (frame == 1) HeadlessPostMessage(MSG_KEYUP, 'A', kKeyUpBits);
    if (frame == 2) HeadlessPostMessage(MSG_KEYDOWN, VKEY_ESCAPE, 1);
    // A key-up whose state bits show no transition does not count.
    if (frame == 3) HeadlessPostMessage(MSG_KEYUP, VKEY_ESCAPE, (1 << 30) | 1);
    if (frame == 10) HeadlessPostMessage(MSG_CLOSE, 0, 0);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.frames, 12u);
}

TEST(FrameLoop, CloseRequestInTheQueueStopsAtThePumpsOwnTest) {
  LoopRun run = RunWith([](uint64_t frame) {
    if (frame == 0) HeadlessPostMessage(MSG_CLOSE, 0, 0);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.frames, 2u);
}

TEST(FrameLoop, ExitCodeIsTheLastMessagesWParam) {
  LoopRun run = RunWith([](uint64_t frame) {
    if (frame == 0) PostQuit(7);
  });
  EXPECT_EQ(run.exitCode, 7);
}

TEST(FrameLoop, FirstFrameIsBlackAndTheWindowCoversTheMonitor) {
  LoopRun run = RunWith([](uint64_t frame) {
    if (frame == 0) {
      EXPECT_TRUE(HeadlessWindowIsBorderless());
      EXPECT_EQ(gScreen->clientWidth, 1920);
      EXPECT_EQ(gScreen->clientHeight, 1080);
      HeadlessPostMessage(MSG_CLOSE, 0, 0);
    }
  });
  ASSERT_EQ(run.firstPixels.size(), 640u * 480u);
  for (uint32_t p : run.firstPixels) ASSERT_EQ(p, 0u);
}

TEST(FrameLoop, FramesArePacedAndTheTickClockRuns) {
  LoopRun run = RunWith([](uint64_t frame) {
    // During frame n frameCount is exactly n.
    EXPECT_EQ(gScreen->frameCount, static_cast<float>(frame));
    if (frame == 9) HeadlessPostMessage(MSG_CLOSE, 0, 0);
  });
  EXPECT_EQ(run.frames, 11u);
  // 11 frames of exactly 1000 counts (8.333333 ms at 120000 counts/s).
  EXPECT_EQ(HeadlessCounter(), 11000u);
}

TEST(FrameLoop, SizeMessagesFollowTheClientArea) {
  LoopRun run = RunWith([](uint64_t frame) {
    if (frame == 0) HeadlessPostMessage(MSG_SIZE, 0, 800 | (600 << 16));
    if (frame == 1) {
      EXPECT_EQ(gScreen->clientWidth, 800);
      EXPECT_EQ(gScreen->clientHeight, 600);
      HeadlessPostMessage(MSG_CLOSE, 0, 0);
    }
  });
  EXPECT_EQ(run.exitCode, 0);
}

TEST(Startup, WindowOrScreenFailureEndsWithZeroAndNoFrames) {
  HeadlessReset();
  HeadlessSetWindowCreationFails(true);
  EXPECT_EQ(RunPresentation(), 0);
  EXPECT_EQ(HeadlessPresentedFrames(), 0u);

  HeadlessReset();
  HeadlessFailPageAllocationsAfter(0);  // CreateScreen cannot allocate
  EXPECT_EQ(RunPresentation(), 0);
  EXPECT_EQ(HeadlessPresentedFrames(), 0u);
  EXPECT_EQ(gScreen, nullptr);
  HeadlessReset();
}

}  // namespace
