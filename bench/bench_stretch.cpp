// The present path without a GPU: the 640x480 frame stretched into a
// window surface by nearest neighbour, rows replicated (1920x1080 takes the
// tripled-columns path, 1366x768 the general one).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/frame_stretch.h"

namespace {

// targets: how many surfaces are written in turn. One stays in the caches;
// six (50 MB at 1920x1080) do not, as a window surface does not when the
// window system reads it between frames.
void BM_StretchFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const size_t targets = static_cast<size_t>(state.range(2));
  std::vector<uint32_t> frame(640 * 480);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u);
  std::vector<std::vector<uint32_t>> target(targets,
                                            std::vector<uint32_t>(static_cast<size_t>(width) * height));
  StretchPlan plan{};
  PlanStretch(&plan, 640, 480, width, height);
  size_t next = 0;
  for (auto _ : state) {
    StretchFrame(plan, frame.data(), target[next].data(), width * 4);
    benchmark::DoNotOptimize(target[next].data());
    benchmark::ClobberMemory();
    next = (next + 1) % targets;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(target[0].size()) * 4);
}
BENCHMARK(BM_StretchFrame)
    ->ArgNames({"width", "height", "targets"})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 6})
    ->Args({1366, 768, 1})
    ->Args({640, 480, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
