#include "platform/sdl/present_stats.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/sdl/present_choice.h"

namespace {

struct PresentStats {
  bool checked;
  const char* path;
  uint64_t frames;
  double firstWallMs;
  uint64_t firstCounter;
};
PresentStats gStats{};

double WallClockMs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

void WriteStats(SDL_Renderer* renderer) {
  const char* presenter = renderer != nullptr ? RendererName(renderer) : "surface";
  const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - gStats.firstCounter) /
                         static_cast<double>(SDL_GetPerformanceFrequency());
  std::FILE* file = std::fopen(gStats.path, "w");
  if (file == nullptr) return;
  std::fprintf(file, "presenter %s\nfirst_present_ms %.1f\nframes %llu\nseconds %.4f\n", presenter,
               gStats.firstWallMs, static_cast<unsigned long long>(gStats.frames), seconds);
  std::fclose(file);
}

}  // namespace

void CountPresentedFrame(SDL_Renderer* renderer) {
  if (!gStats.checked) {
    gStats.checked = true;
    gStats.path = SDL_getenv("MG_PRESENT_STATS");
  }
  if (gStats.path == nullptr) return;
  if (gStats.frames == 0) {
    gStats.firstWallMs = WallClockMs();
    gStats.firstCounter = SDL_GetPerformanceCounter();
  }
  ++gStats.frames;
  if (gStats.frames == 1 || gStats.frames % 120 == 0) WriteStats(renderer);
}
