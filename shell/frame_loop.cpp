#include "shell/frame_loop.h"

#include <cmath>
#include <cstring>

#include "platform/clock.h"
#include "platform/window.h"
#include "shell/screen.h"
#include "shell/timeline.h"

float CountsToMs(uint64_t start, uint64_t end, uint64_t frequency) {
  float counts = static_cast<float>(static_cast<double>(end - start));
  return counts * 1000.0f / static_cast<float>(static_cast<double>(frequency));
}

FrameSchedule StartFrameSchedule(uint64_t start, uint32_t framesPerSecond) {
  return FrameSchedule{start, 0, start, framesPerSecond};
}

namespace {
// How far behind the schedule a frame may end and still be caught up by
// the frames after it (they then start at once): a preempted frame or two,
// not a stall. Beyond it the schedule starts again from that moment.
constexpr uint32_t kCatchUpFrames = 4;
}  // namespace

float PaceFrame(FrameSchedule* schedule, uint64_t frequency) {
  ++schedule->frames;
  const uint64_t due = schedule->start + schedule->frames * frequency / schedule->rate;
  uint64_t now = ReadPerformanceCounter();
  if (now < due) {
    WaitForCounter(due);
    now = ReadPerformanceCounter();
  } else if ((now - due) * schedule->rate >= kCatchUpFrames * frequency) {
    // A stall: nothing of it is caught up.
    schedule->start = now;
    schedule->frames = 0;
  }
  const float ms = CountsToMs(schedule->lastEnd, now, frequency);
  schedule->lastEnd = now;
  return ms;
}

void AdvanceFrameClocks(Screen* s, float ms) {
  s->fps = 1000.0f / ms;
  s->frameMs = ms;
  s->frameCount = s->frameCount + 1.0f;
  s->msAccum = s->msAccum + ms;
  if (s->msAccum >= 1000.0f) {
    s->seconds = s->seconds + 1;
    s->msAccum = 0.0f;
  }
  s->tickDelta = static_cast<float>(s->tickRate) / s->fps;
  float previous = s->tickTime;
  s->tickTime = previous + s->tickDelta;
  tickElapsed = std::floor(static_cast<double>(s->tickTime)) >
                        std::floor(static_cast<double>(previous))
                    ? 1
                    : 0;
}

int RunFrameLoop(Timeline* timeline) {
  WindowMessage msg{};
  // The quit's wParam: input that arrives after it in the same pump (the
  // release of Alt after Alt+F4, say) must not become the exit code.
  uintptr_t exitCode = 0;
  // The show starts now: frame 0 is due at once.
  FrameSchedule schedule =
      StartFrameSchedule(ReadPerformanceCounter(), static_cast<uint32_t>(gScreen->targetFps));
  while (gScreen->running) {
    while (PeekWindowMessage(&msg)) {
      if (msg.message == MSG_QUIT || msg.message == MSG_CLOSE) gScreen->running = 0;
      if (msg.message == MSG_QUIT) exitCode = msg.wParam;
      DispatchWindowMessage(&msg);
    }
    gScreen->frameStart = ReadPerformanceCounter();
    std::memset(gScreen->pixels, 0,
                static_cast<size_t>(gScreen->width) * static_cast<size_t>(gScreen->height) * 4);
    RunTimeline(timeline, ScreenFrame(gScreen));
    PresentFrame(gScreen->hdc, gScreen->clientWidth, gScreen->clientHeight, gScreen->pixels,
                 &gScreen->bitmapInfo);
    AdvanceFrameClocks(gScreen, PaceFrame(&schedule, gScreen->perfFrequency));
  }
  DestroyScreen(gScreen);
  gScreen = nullptr;
  return static_cast<int>(exitCode);
}
