// The frame hash against the drawing it checks: one 640x480 frame of the
// show hashed on its own (by HashFrame and by the baseline build), and the show run as `molten-glass-capture --hash`
// runs it (every frame drawn, then hashed, or not hashed at all), with the
// hash's share measured inside the same run: hashed_vs_drawn is the CPU
// time of drawing and hashing over that of the drawing alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <vector>

#include "base/frame_hash.h"
#include "base/frame_hash_kernels.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_audio.h"
#include "platform/window.h"
#include "shell/startup.h"

namespace {

constexpr uint32_t kSeed = 42;

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void StartShow(HeadlessFrameSink sink, void* user) {
  HeadlessReset();
  HeadlessResetAudio();
  HeadlessSetAudioAvailable(false);
  HeadlessSetCalendarSeconds(kSeed);
  HeadlessSetFrameSink(sink, user);
}

// Frame `at` of the show, copied out.
struct FrameGrab {
  int at;
  int frame;
  std::vector<uint32_t> pixels;
  int width, height;
};

void Grab(const uint32_t* pixels, int width, int height, void* user) {
  auto* grab = static_cast<FrameGrab*>(user);
  if (grab->frame++ != grab->at) return;
  grab->pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  grab->width = width;
  grab->height = height;
  HeadlessPostMessage(MSG_CLOSE, 0, 0);
}

const FrameGrab& CubeFrame() {
  static const FrameGrab grab = [] {
    FrameGrab g{3000, 0, {}, 0, 0};
    StartShow(Grab, &g);
    RunPresentation();
    HeadlessSetFrameSink(nullptr, nullptr);
    return g;
  }();
  return grab;
}

// As HashFrame hashes it (the widest build the processor runs).
void BM_HashFrame(benchmark::State& state) {
  const FrameGrab& grab = CubeFrame();
  for (auto _ : state) {
    benchmark::DoNotOptimize(HashFrame(grab.pixels.data(), grab.width, grab.height));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(grab.pixels.size() * 4));
}
BENCHMARK(BM_HashFrame)->Unit(benchmark::kMicrosecond);

// The baseline build (SSE2 on x86: the Windows build, x86-64 without AVX2).
void BM_HashFrameBaseline(benchmark::State& state) {
  const FrameGrab& grab = CubeFrame();
  for (auto _ : state) {
    benchmark::DoNotOptimize(HashBytesBaseline(grab.pixels.data(), grab.pixels.size() * 4));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(grab.pixels.size() * 4));
}
BENCHMARK(BM_HashFrameBaseline)->Unit(benchmark::kMicrosecond);

struct HashedShow {
  bool hash;
  int last;
  int frames;
  uint64_t hashes;  // folded, so no hash is left out
  double hashSeconds;
};

void HashShownFrame(const uint32_t* pixels, int width, int height, void* user) {
  auto* show = static_cast<HashedShow*>(user);
  if (show->hash) {
    const double start = ThreadCpuSeconds();
    show->hashes ^= HashFrame(pixels, width, height);
    show->hashSeconds += ThreadCpuSeconds() - start;
  }
  if (++show->frames == show->last) HeadlessPostMessage(MSG_CLOSE, 0, 0);
}

// Frames 0 ... last-1 drawn, each hashed (hash 1) or not (hash 0).
void BM_ShowHashed(benchmark::State& state) {
  HashedShow show{state.range(0) != 0, static_cast<int>(state.range(1)), 0, 0, 0.0};
  double cpuSeconds = 0.0;
  for (auto _ : state) {
    show.frames = 0;
    show.hashSeconds = 0.0;
    StartShow(HashShownFrame, &show);
    const double start = ThreadCpuSeconds();
    benchmark::DoNotOptimize(RunPresentation());
    cpuSeconds = ThreadCpuSeconds() - start;
    HeadlessSetFrameSink(nullptr, nullptr);
  }
  benchmark::DoNotOptimize(show.hashes);
  const double frames = static_cast<double>(show.frames);
  state.counters["per_frame"] = benchmark::Counter(cpuSeconds / frames);
  if (show.hash) {
    state.counters["hash_per_frame"] = benchmark::Counter(show.hashSeconds / frames);
    state.counters["hashed_vs_drawn"] =
        benchmark::Counter(cpuSeconds / (cpuSeconds - show.hashSeconds));
  }
}
// The whole script through the finale, without and with the hash.
BENCHMARK(BM_ShowHashed)
    ->ArgNames({"hash", "frames"})
    ->ArgsProduct({{0, 1}, {9700}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
