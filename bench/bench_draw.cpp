// The drawing primitives the scenes lean on most, each beside its
// pixel-by-pixel reference: small and large balls, the full-screen fade,
// the blur of the starfield scene's middle band, a layer's fade and overlay.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "gfx/draw.h"
#include "gfx/draw_reference.h"
#include "platform/headless/headless.h"
#include "shell/screen.h"

namespace {

// The presentation's primitive (0) or the reference (1).
bool UsesReference(const benchmark::State& state) { return state.range(0) == 1; }

Screen* NoisyScreen() {
  HeadlessReset();
  Screen* screen = CreateScreen(nullptr);
  for (int i = 0; i < 640 * 480; ++i) screen->pixels[i] = static_cast<uint32_t>(i * 2654435761u);
  return screen;
}

void BM_DrawBall(benchmark::State& state) {
  Screen* screen = NoisyScreen();
  const auto radius = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    if (UsesReference(state)) {
      ReferenceDrawBall(screen, 320, 240, radius, 0xFF0000FFu);
    } else {
      DrawBall(screen, 320, 240, radius, 0xFF0000FFu);
    }
    benchmark::DoNotOptimize(screen->pixels[240 * 640 + 320]);
  }
  DestroyScreen(screen);
}
BENCHMARK(BM_DrawBall)->ArgNames({"reference", "radius"})->ArgsProduct({{0, 1}, {3, 10, 40}});

void BM_FullScreenFade(benchmark::State& state) {
  Screen* screen = NoisyScreen();
  for (auto _ : state) {
    if (UsesReference(state)) {
      ReferenceFillRectBlend(screen, 0, 0, 640, 480, 0x80000000u, 0x80000000u, 0, 0);
    } else {
      FillRectBlend(screen, 0, 0, 640, 480, 0x80000000u, 0x80000000u, 0, 0);
    }
    benchmark::DoNotOptimize(screen->pixels[1000]);
  }
  DestroyScreen(screen);
}
BENCHMARK(BM_FullScreenFade)->ArgName("reference")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BoxBlurBand(benchmark::State& state) {
  Screen* screen = NoisyScreen();
  const Rect band{0, 180, 640, 280};
  for (auto _ : state) {
    if (UsesReference(state)) {
      ReferenceBoxBlurRect(screen, &band);
    } else {
      BoxBlurRect(screen, &band);
    }
    benchmark::DoNotOptimize(screen->pixels[200 * 640]);
  }
  DestroyScreen(screen);
}
BENCHMARK(BM_BoxBlurBand)->ArgName("reference")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A layer with every eighth word lit, faded by 0.9 and laid over the screen.
void BM_FadeAndOverlayLayer(benchmark::State& state) {
  Screen* screen = NoisyScreen();
  Screen* layer = CreateScreen(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 640 * 480; ++i) layer->pixels[i] = i % 8 == 0 ? 0xFFC08040u : 0u;
    state.ResumeTiming();
    if (UsesReference(state)) {
      ReferenceOverlayLayer(screen, layer);
      ReferenceFadeLayer(layer, 0.9f);
    } else {
      OverlayLayer(screen, layer);
      FadeLayer(layer, 0.9f);
    }
    benchmark::DoNotOptimize(screen->pixels[8]);
  }
  DestroyScreen(layer);
  DestroyScreen(screen);
}
BENCHMARK(BM_FadeAndOverlayLayer)
    ->ArgName("reference")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
