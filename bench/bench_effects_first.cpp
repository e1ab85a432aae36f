// One frame of each of the first four effects, ticks on every second frame
// as at 120 frames per second: a Screen keeps the clocks and hands each
// frame's record to the effect, as the frame loop does.
#include <benchmark/benchmark.h>

#include <cstring>

#include "effects/effects.h"
#include "platform/headless/headless.h"
#include "platform/random.h"
#include "shell/frame_loop.h"
#include "shell/screen.h"

namespace {

Screen* StartScreen() {
  HeadlessReset();
  SeedRandom(1);
  tickElapsed = 0;
  Screen* screen = CreateScreen(nullptr);
  FillRotationTables(&screen->tables);
  return screen;
}

// Clears, draws the frame's record, advances the clocks by one paced frame.
template <typename Draw>
void RunFrames(benchmark::State& state, Screen* screen, Draw draw) {
  for (auto _ : state) {
    std::memset(screen->pixels, 0, 640u * 480u * 4u);
    draw(ScreenFrame(screen));
    AdvanceFrameClocks(screen, screen->targetFrameMs);
    benchmark::DoNotOptimize(screen->pixels[0]);
  }
}

}  // namespace

static void BM_ShootingStarsFrame(benchmark::State& state) {
  Screen* screen = StartScreen();
  ShootingStars* stars = CreateShootingStars(640, 480);
  RunFrames(state, screen, [&](const Frame& frame) { DrawShootingStars(frame, stars, 0); });
  DestroyShootingStars(stars);
  DestroyScreen(screen);
}
BENCHMARK(BM_ShootingStarsFrame);

static void BM_RippleGridRainFrame(benchmark::State& state) {
  Screen* screen = StartScreen();
  RainDrops rain{};
  for (RainDrop& drop : rain.drops) PlaceRainDrop(&drop);
  RunFrames(state, screen,
            [&](const Frame& frame) { DrawRippleGrid(frame, &rain, 640, 250.0f, 480, 2.0f, 1); });
  DestroyScreen(screen);
}
BENCHMARK(BM_RippleGridRainFrame);

static void BM_DotCubeFrame(benchmark::State& state) {
  Screen* screen = StartScreen();
  RunFrames(state, screen,
            [](const Frame& frame) { DrawDotCube(frame, 640, 200.0f, 480, 3.0f, 8); });
  DestroyScreen(screen);
}
BENCHMARK(BM_DotCubeFrame);

static void BM_StarfieldFrame(benchmark::State& state) {
  Screen* screen = StartScreen();
  Starfield3D* field = CreateStarfield3D(640, 480);
  RunFrames(state, screen, [&](const Frame& frame) { DrawStarfield3D(frame, field); });
  DestroyStarfield3D(field);
  DestroyScreen(screen);
}
BENCHMARK(BM_StarfieldFrame);
