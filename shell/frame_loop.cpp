#include "shell/frame_loop.h"

#include <cmath>
#include <cstring>

#include "platform/clock.h"
#include "platform/window.h"
#include "shell/screen.h"
#include "shell/timeline.h"

float MeasureFrameMs(const Screen* screen) {
  uint64_t elapsed = ReadPerformanceCounter() - screen->frameStart;
  float counts = static_cast<float>(static_cast<double>(elapsed));
  float frequency = static_cast<float>(static_cast<double>(screen->perfFrequency));
  return counts * 1000.0f / frequency;
}

float PaceFrame(const Screen* screen) {
  float ms = MeasureFrameMs(screen);
  while (screen->targetFrameMs > ms) {
    SleepMilliseconds(static_cast<uint32_t>(screen->targetFrameMs - ms));
    ms = MeasureFrameMs(screen);
  }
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
  while (gScreen->running) {
    while (PeekWindowMessage(&msg)) {
      if (msg.message == MSG_QUIT || msg.message == MSG_CLOSE) gScreen->running = 0;
      if (msg.message == MSG_QUIT) exitCode = msg.wParam;
      DispatchWindowMessage(&msg);
    }
    gScreen->frameStart = ReadPerformanceCounter();
    std::memset(gScreen->pixels, 0,
                static_cast<size_t>(gScreen->width) * static_cast<size_t>(gScreen->height) * 4);
    RunTimeline(timeline);
    PresentFrame(gScreen->hdc, gScreen->clientWidth, gScreen->clientHeight, gScreen->pixels,
                 &gScreen->bitmapInfo);
    AdvanceFrameClocks(gScreen, PaceFrame(gScreen));
  }
  DestroyScreen(gScreen);
  gScreen = nullptr;
  return static_cast<int>(exitCode);
}
