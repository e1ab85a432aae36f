// One frame of each of the first four effects, ticks on every second frame
// as at 120 frames per second.
#include <benchmark/benchmark.h>

#include <cstring>

#include "effects/effects.h"
#include "platform/headless/headless.h"
#include "platform/random.h"
#include "shell/frame_loop.h"
#include "shell/screen.h"

namespace {

void StartScreen() {
  HeadlessReset();
  SeedRandom(1);
  gScreen = CreateScreen(nullptr);
  FillRotationTables(gScreen);
}

void StopScreen() {
  DestroyScreen(gScreen);
  gScreen = nullptr;
}

// Clears, draws, advances the clocks by one paced frame.
template <typename Draw>
void RunFrames(benchmark::State& state, Draw draw) {
  for (auto _ : state) {
    std::memset(gScreen->pixels, 0, 640u * 480u * 4u);
    draw();
    AdvanceFrameClocks(gScreen, gScreen->targetFrameMs);
    benchmark::DoNotOptimize(gScreen->pixels[0]);
  }
}

}  // namespace

static void BM_ShootingStarsFrame(benchmark::State& state) {
  StartScreen();
  ShootingStars* stars = CreateShootingStars(640, 480);
  RunFrames(state, [&] { DrawShootingStars(gScreen, stars, gScreen->tickTime, 0); });
  DestroyShootingStars(stars);
  StopScreen();
}
BENCHMARK(BM_ShootingStarsFrame);

static void BM_RippleGridRainFrame(benchmark::State& state) {
  StartScreen();
  for (RainDrop& drop : rainDrops) PlaceRainDrop(&drop);
  RunFrames(state, [] { DrawRippleGrid(640, 250.0f, 480, 2.0f, 1); });
  StopScreen();
}
BENCHMARK(BM_RippleGridRainFrame);

static void BM_DotCubeFrame(benchmark::State& state) {
  StartScreen();
  RunFrames(state, [] { DrawDotCube(640, 200.0f, 480, 3.0f, 8); });
  StopScreen();
}
BENCHMARK(BM_DotCubeFrame);

static void BM_StarfieldFrame(benchmark::State& state) {
  StartScreen();
  Starfield3D* field = CreateStarfield3D(640, 480);
  RunFrames(state, [&] { DrawStarfield3D(static_cast<uint32_t>(gScreen->tickTime), field); });
  DestroyStarfield3D(field);
  StopScreen();
}
BENCHMARK(BM_StarfieldFrame);
