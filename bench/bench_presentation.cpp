// Whole frames of the presentation on the headless backend: startup, then
// the frame loop through every scene (about 81 s of the script), reported
// per frame.
#include <benchmark/benchmark.h>

#include "platform/headless/headless.h"
#include "platform/headless/headless_audio.h"
#include "platform/window.h"
#include "shell/startup.h"

namespace {

struct FrameCounter {
  int frames;
  int last;
};

void CountFrame(const uint32_t*, int, int, void* user) {
  auto* counter = static_cast<FrameCounter*>(user);
  if (++counter->frames == counter->last) HeadlessPostMessage(MSG_CLOSE, 0, 0);
}

void BM_PresentationFrames(benchmark::State& state) {
  const int last = static_cast<int>(state.range(0));
  for (auto _ : state) {
    HeadlessReset();
    HeadlessResetAudio();
    HeadlessSetAudioAvailable(false);
    HeadlessSetCalendarSeconds(42);
    FrameCounter counter{0, last};
    HeadlessSetFrameSink(CountFrame, &counter);
    benchmark::DoNotOptimize(RunPresentation());
  }
  state.SetItemsProcessed(state.iterations() * last);
  // Seconds per frame (shown with SI prefixes, e.g. 2.0m = 2 ms).
  state.counters["per_frame"] = benchmark::Counter(
      static_cast<double>(state.iterations() * last),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Scene 1 alone, then the whole script through the finale.
BENCHMARK(BM_PresentationFrames)->Arg(1400)->Arg(9700)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
