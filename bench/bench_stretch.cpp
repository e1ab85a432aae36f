// The present path without a GPU: the 640x480 frame stretched into a
// window surface by nearest neighbour, rows replicated (1920x1080 takes the
// tripled-columns path, 1366x768 the general one).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/frame_stretch.h"

namespace {

void BM_StretchFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  std::vector<uint32_t> frame(640 * 480);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u);
  std::vector<uint32_t> target(static_cast<size_t>(width) * height);
  StretchPlan plan{};
  PlanStretch(&plan, 640, 480, width, height);
  for (auto _ : state) {
    StretchFrame(plan, frame.data(), target.data(), width * 4);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(target.size()) * 4);
}
BENCHMARK(BM_StretchFrame)
    ->Args({1920, 1080})
    ->Args({1366, 768})
    ->Args({640, 480})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
