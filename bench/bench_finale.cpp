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
  Screen* screen = CreateScreen(nullptr);
  FillRotationTables(&screen->tables);
  return screen;
}

// The record of frame n of a paced show: ticks on every second frame.
Frame FinaleFrame(Screen* screen, int n) {
  Frame frame = ScreenFrame(screen);
  frame.frameCount = static_cast<float>(n);
  frame.tickTime = static_cast<float>(n) * 0.5f;
  frame.ticked = n % 2;
  return frame;
}

void BM_FinaleFrame(benchmark::State& state) {
  Screen* screen = CreateFinaleScreen();
  SeedRandom(1);
  Fireworks* fireworks = CreateFireworks(640, 480);
  // Let a few bursts go up first so the layer is busy.
  for (int n = 0; n < 1200; ++n) DrawFireworks(FinaleFrame(screen, n), fireworks);
  int n = 0;
  for (auto _ : state) {
    std::memset(screen->pixels, 0, 640u * 480u * 4u);
    const Frame frame = FinaleFrame(screen, n);
    DrawFireworks(frame, fireworks);
    DrawBallTorus(frame, 640, 200.0f, 580, 3.0f, 1.0f, 0.3f);
    DrawWaterReflection(frame);
    benchmark::DoNotOptimize(screen->pixels[1000]);
    ++n;
  }
  DestroyFireworks(fireworks);
  DestroyScreen(screen);
}
BENCHMARK(BM_FinaleFrame);

void BM_WaterReflection(benchmark::State& state) {
  Screen* screen = CreateFinaleScreen();
  for (int32_t i = 0; i < 640 * 480; ++i)
    screen->pixels[i] = static_cast<uint32_t>(i) * 2654435761u;
  uint32_t t = 0;
  for (auto _ : state) {
    Frame frame = ScreenFrame(screen);
    frame.tickTime = static_cast<float>(t++);
    DrawWaterReflection(frame);
    benchmark::DoNotOptimize(screen->pixels[0]);
  }
  DestroyScreen(screen);
}
BENCHMARK(BM_WaterReflection);

}  // namespace
