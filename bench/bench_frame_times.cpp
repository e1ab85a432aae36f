// Every frame of the whole script timed on its own (headless backend, fixed
// seed): mean, p99 and worst frame with its number and scene, a table per
// scene, and the page faults taken during the show. A frame's time runs
// from the end of the previous present to the end of its own: pump, clear,
// timeline and present (the virtual clock's pacing costs nothing). Times
// are the main thread's CPU time, which a busy machine's preemptions leave
// out; the wall-clock figures follow on one line.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/headless/headless_audio.h"
#include "platform/window.h"
#include "shell/startup.h"
#include "shell/timeline.h"

namespace {

constexpr const char* kSceneNames[6] = {"intro", "ripple", "cube", "starfield", "tunnel", "finale"};

// The first active scene of the timeline (the one a frame starts in).
int ActiveScene(const Timeline* t) {
  const int32_t flags[6] = {t->introActive,     t->rippleActive, t->cubeActive,
                            t->starfieldActive, t->tunnelActive, t->finaleActive};
  for (int i = 0; i < 6; ++i) {
    if (flags[i] != 0) return i;
  }
  return 5;
}

using Clock = std::chrono::steady_clock;

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

struct FrameRecord {
  double ms;  // CPU time
  double wallMs;
  int scene;
  long faults;
};

struct Recorder {
  int last;
  Clock::time_point previous;
  double previousCpuMs;
  long previousFaults;
  int scene;  // the scene the next frame starts in
  std::vector<FrameRecord> frames;
};

void RecordFrame(const uint32_t*, int, int, void* user) {
  auto* r = static_cast<Recorder*>(user);
  const Clock::time_point now = Clock::now();
  const double cpuMs = ThreadCpuMs();
  const long faults = MinorFaults();
  const double wallMs = std::chrono::duration<double, std::milli>(now - r->previous).count();
  r->frames.push_back(FrameRecord{cpuMs - r->previousCpuMs, wallMs, r->scene,
                                  faults - r->previousFaults});
  r->scene = ActiveScene(PresentationTimeline());
  if (static_cast<int>(r->frames.size()) == r->last) HeadlessPostMessage(MSG_CLOSE, 0, 0);
  r->previousFaults = MinorFaults();
  r->previousCpuMs = ThreadCpuMs();
  r->previous = Clock::now();
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  size_t at = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

struct Summary {
  double mean;
  double p99;
  double worst;
  int worstFrame;
  int frames;
  long faults;
};

// Frames first ... end-1 of the recording (0 is startup plus the first frame).
Summary Summarise(const std::vector<FrameRecord>& frames, int scene) {
  Summary s{0.0, 0.0, 0.0, -1, 0, 0};
  std::vector<double> times;
  for (size_t i = 1; i < frames.size(); ++i) {
    if (scene >= 0 && frames[i].scene != scene) continue;
    times.push_back(frames[i].ms);
    s.mean += frames[i].ms;
    s.faults += frames[i].faults;
    if (frames[i].ms > s.worst) {
      s.worst = frames[i].ms;
      s.worstFrame = static_cast<int>(i);
    }
  }
  s.frames = static_cast<int>(times.size());
  if (s.frames > 0) s.mean /= s.frames;
  s.p99 = Percentile(times, 0.99);
  return s;
}

void BM_FrameTimes(benchmark::State& state) {
  const int last = static_cast<int>(state.range(0));
  Recorder recorder{last, {}, 0.0, 0, 0, {}};
  Clock::time_point start;
  for (auto _ : state) {
    HeadlessReset();
    HeadlessResetAudio();
    HeadlessSetAudioAvailable(false);
    HeadlessSetCalendarSeconds(42);
    recorder.frames.clear();
    recorder.frames.reserve(static_cast<size_t>(last));
    recorder.scene = 0;
    HeadlessSetFrameSink(RecordFrame, &recorder);
    recorder.previousFaults = MinorFaults();
    recorder.previousCpuMs = ThreadCpuMs();
    start = recorder.previous = Clock::now();
    benchmark::DoNotOptimize(RunPresentation());
  }
  const std::vector<FrameRecord>& frames = recorder.frames;
  const Summary all = Summarise(frames, -1);
  std::printf("Frames 1-%d of the script (startup and frame 0: %.2f ms, %ld page faults)\n",
              static_cast<int>(frames.size()) - 1, frames.empty() ? 0.0 : frames[0].ms,
              frames.empty() ? 0L : frames[0].faults);
  std::printf("  mean %.3f ms  p99 %.3f ms  worst %.3f ms (frame %d, %s)  page faults %ld\n",
              all.mean, all.p99, all.worst, all.worstFrame,
              all.worstFrame >= 0 ? kSceneNames[frames[all.worstFrame].scene] : "-", all.faults);
  double wallMean = 0.0, wallWorst = 0.0;
  for (size_t i = 1; i < frames.size(); ++i) {
    wallMean += frames[i].wallMs;
    wallWorst = std::max(wallWorst, frames[i].wallMs);
  }
  if (frames.size() > 1) wallMean /= static_cast<double>(frames.size() - 1);
  std::printf("  wall clock: mean %.3f ms  worst %.3f ms (preemptions included)\n", wallMean,
              wallWorst);
  std::printf("  %-10s %6s %9s %9s %9s %7s %7s\n", "scene", "frames", "mean ms", "p99 ms",
              "worst ms", "at", "faults");
  for (int scene = 0; scene < 6; ++scene) {
    const Summary s = Summarise(frames, scene);
    if (s.frames == 0) continue;
    std::printf("  %-10s %6d %9.3f %9.3f %9.3f %7d %7ld\n", kSceneNames[scene], s.frames, s.mean,
                s.p99, s.worst, s.worstFrame, s.faults);
  }
  // The slowest frames, for a look at what they draw.
  std::vector<int> order;
  for (size_t i = 1; i < frames.size(); ++i) order.push_back(static_cast<int>(i));
  const size_t shown = std::min<size_t>(8, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown), order.end(),
                    [&](int a, int b) { return frames[a].ms > frames[b].ms; });
  std::printf("  slowest:");
  for (size_t i = 0; i < shown; ++i) {
    std::printf(" %d (%s) %.3f ms%s", order[i], kSceneNames[frames[order[i]].scene],
                frames[order[i]].ms, i + 1 < shown ? "," : "\n");
  }
  std::fflush(stdout);
  state.counters["mean_ms"] = all.mean;
  state.counters["p99_ms"] = all.p99;
  state.counters["worst_ms"] = all.worst;
  state.counters["worst_frame"] = all.worstFrame;
  state.counters["faults"] = static_cast<double>(all.faults);
}
// The whole script through the finale.
BENCHMARK(BM_FrameTimes)->Arg(9700)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
