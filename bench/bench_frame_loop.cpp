// The frame loop's own work: clear the 640x480 buffer and present it into
// the headless sink.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/headless/headless.h"
#include "platform/window.h"
#include "shell/screen.h"

static void BM_ClearAndPresent(benchmark::State& state) {
  HeadlessReset();
  Screen* screen = CreateScreen(nullptr);
  uint64_t checksum = 0;
  HeadlessSetFrameSink(
      [](const uint32_t* pixels, int, int, void* user) {
        *static_cast<uint64_t*>(user) += pixels[0];
      },
      &checksum);
  for (auto _ : state) {
    std::memset(screen->pixels, 0, 640u * 480u * 4u);
    PresentFrame(screen->hdc, 640, 480, screen->pixels, &screen->bitmapInfo);
    benchmark::DoNotOptimize(checksum);
  }
  DestroyScreen(screen);
}
BENCHMARK(BM_ClearAndPresent);
