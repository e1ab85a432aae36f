/*
 * Adds up frame and wait timings and writes them as text to the path in MG_PRESENT_STATS; without
 * that variable both counting calls return at once. CountPresentedFrame splits each frame into
 * copying and showing and triggers the writes, while CountFrameWait adds sleep and lateness.
 * Totals stay in counter units until they are written, and they share one unlocked record.
 */
#include "platform/sdl/present_stats.h"

#include <sys/resource.h>

#include <cstdio>
#include <ctime>

#include "platform/clock.h"
#include "platform/sdl/present_choice.h"

namespace {

struct PresentStats {
  bool checked;
  const char* path;
  uint64_t frames;
  double firstWallMs;
  uint64_t firstCounter;
  double firstCpuSeconds;
  uint64_t copyCounts;
  uint64_t showCounts;
  uint64_t sleeps;
  uint64_t asleepCounts;
  uint64_t lateCounts;
  uint64_t lastPresent;
  uint64_t longestGap;  // between two presents
};
PresentStats gStats{};

bool Enabled() {
  // The environment is read once, so setting the variable after the first call has no effect.
  if (!gStats.checked) {
    gStats.checked = true;
    gStats.path = SDL_getenv("MG_PRESENT_STATS");
  }
  return gStats.path != nullptr;
}

double WallClockMs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// User and system time of the whole process (the render thread included).
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Seconds(uint64_t counts) {
  // At a frequency of 1000000000, 8333333 counts give 0.008333333 s.
  return static_cast<double>(counts) / static_cast<double>(ReadPerformanceFrequency());
}

void WriteStats(SDL_Renderer* renderer) {
  const char* presenter = renderer != nullptr ? RendererName(renderer) : "surface";
  // Mode "w" replaces the previous report, so the file holds only the latest totals. If it cannot
  // be opened, this report is skipped and counting goes on.
  std::FILE* file = std::fopen(gStats.path, "w");
  if (file == nullptr) return;
  std::fprintf(file,
               "presenter %s\nfirst_present_ms %.1f\nframes %llu\nseconds %.4f\n"
               "cpu_seconds %.4f\ncopy_seconds %.6f\nshow_seconds %.6f\nsleeps %llu\n"
               "asleep_seconds %.6f\nlate_seconds %.6f\nlongest_gap_ms %.3f\n",
               presenter, gStats.firstWallMs, static_cast<unsigned long long>(gStats.frames),
               Seconds(ReadPerformanceCounter() - gStats.firstCounter),
               CpuSeconds() - gStats.firstCpuSeconds, Seconds(gStats.copyCounts),
               Seconds(gStats.showCounts), static_cast<unsigned long long>(gStats.sleeps),
               Seconds(gStats.asleepCounts), Seconds(gStats.lateCounts),
               1000.0 * Seconds(gStats.longestGap));
  std::fclose(file);
}

}  // namespace

void CountPresentedFrame(SDL_Renderer* renderer, uint64_t start, uint64_t copied, uint64_t shown) {
  if (!Enabled()) return;
  if (gStats.frames == 0) {
    // These baselines are taken when the first frame is counted, after its copy and show times
    // were measured, so elapsed and CPU time run from there.
    gStats.firstWallMs = WallClockMs();
    gStats.firstCounter = ReadPerformanceCounter();
    gStats.firstCpuSeconds = CpuSeconds();
  }
  // The first frame has no predecessor: lastPresent is still 0, and the difference would be the
  // whole counter value.
  if (gStats.frames > 0 && start - gStats.lastPresent > gStats.longestGap) {
    gStats.longestGap = start - gStats.lastPresent;
  }
  gStats.lastPresent = start;
  ++gStats.frames;
  gStats.copyCounts += copied - start;
  gStats.showCounts += shown - copied;
  // Reports come at frames 1, 120, 240 and so on; frames after the last one are not in the file.
  if (gStats.frames == 1 || gStats.frames % 120 == 0) WriteStats(renderer);
}

void CountFrameWait(uint64_t deadline, uint64_t before, uint64_t after) {
  // Waits before the first counted frame are left out.
  if (!Enabled() || gStats.frames == 0) return;
  ++gStats.sleeps;
  gStats.asleepCounts += after - before;
  // The test keeps the unsigned difference from wrapping: with deadline 100, waking at 130 adds 30
  // and waking at 90 adds 0.
  gStats.lateCounts += after > deadline ? after - deadline : 0;
}
