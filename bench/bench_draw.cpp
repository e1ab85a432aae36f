// The drawing primitives the scenes lean on most: small and large balls and
// the blur of the starfield scene's middle band.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "gfx/draw.h"
#include "platform/headless/headless.h"
#include "shell/screen.h"

static void BM_DrawBall(benchmark::State& state) {
  HeadlessReset();
  Screen* screen = CreateScreen(nullptr);
  const int32_t radius = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    DrawBall(screen, 320, 240, radius, 0xFF0000FFu);
    benchmark::DoNotOptimize(screen->pixels[240 * 640 + 320]);
  }
  DestroyScreen(screen);
}
BENCHMARK(BM_DrawBall)->Arg(3)->Arg(10);

static void BM_BoxBlurBand(benchmark::State& state) {
  HeadlessReset();
  gScreen = CreateScreen(nullptr);
  for (int i = 0; i < 640 * 480; ++i) gScreen->pixels[i] = static_cast<uint32_t>(i * 2654435761u);
  const Rect band{0, 180, 640, 280};
  for (auto _ : state) {
    BoxBlurRect(&band);
    benchmark::DoNotOptimize(gScreen->pixels[200 * 640]);
  }
  DestroyScreen(gScreen);
  gScreen = nullptr;
}
BENCHMARK(BM_BoxBlurBand);
