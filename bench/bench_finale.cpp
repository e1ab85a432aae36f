// The final scene's picture work: fireworks, the risen ball torus and the
// water reflection in one frame, and the reflection alone.
#include <benchmark/benchmark.h>

#include <cstring>

#include "effects/effects.h"
#include "platform/headless/headless.h"
#include "platform/random.h"
#include "shell/screen.h"

namespace {

Screen* CreateFinaleScreen() {
  HeadlessReset();
  gScreen = CreateScreen(nullptr);
  FillRotationTables(gScreen);
  return gScreen;
}

void ReleaseFinaleScreen() {
  DestroyScreen(gScreen);
  gScreen = nullptr;
}

void BM_FinaleFrame(benchmark::State& state) {
  Screen* screen = CreateFinaleScreen();
  SeedRandom(1);
  Fireworks* fireworks = CreateFireworks(640, 480);
  // Let a few bursts go up first so the layer is busy.
  for (int frame = 0; frame < 1200; ++frame) {
    tickElapsed = frame % 2;
    DrawFireworks(fireworks);
  }
  int frame = 0;
  for (auto _ : state) {
    std::memset(screen->pixels, 0, 640u * 480u * 4u);
    screen->frameCount = static_cast<float>(frame);
    screen->tickTime = static_cast<float>(frame) * 0.5f;
    tickElapsed = frame % 2;
    DrawFireworks(fireworks);
    DrawBallTorus(640, 200.0f, 580, 3.0f, 1.0f, 0.3f);
    DrawWaterReflection(static_cast<uint32_t>(screen->tickTime));
    benchmark::DoNotOptimize(screen->pixels[1000]);
    ++frame;
  }
  DestroyFireworks(fireworks);
  ReleaseFinaleScreen();
}
BENCHMARK(BM_FinaleFrame);

void BM_WaterReflection(benchmark::State& state) {
  Screen* screen = CreateFinaleScreen();
  for (int32_t i = 0; i < 640 * 480; ++i)
    screen->pixels[i] = static_cast<uint32_t>(i) * 2654435761u;
  uint32_t t = 0;
  for (auto _ : state) {
    DrawWaterReflection(t++);
    benchmark::DoNotOptimize(screen->pixels[0]);
  }
  ReleaseFinaleScreen();
}
BENCHMARK(BM_WaterReflection);

}  // namespace
