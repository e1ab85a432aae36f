// The one application-wide record: the frame buffer and its bitmap header,
// the window, the frame and tick clocks and the shared lookup tables.
#pragma once
#include <cstdint>

#include "platform/window.h"
#include "shell/surface.h"

// The frame buffer's Surface fields come first so a Screen* is a Surface*.
struct Screen : Surface {
  BitmapInfo bitmapInfo;
  float tickTime;       // elapsed time in 60 Hz ticks
  float tickDelta;      // length of the last frame in ticks
  uint32_t tickRate;    // 60
  int32_t running;      // the frame loop runs while non-zero
  PlatformWindow* hwnd;
  PlatformDrawContext* hdc;
  int32_t clientWidth;
  int32_t clientHeight;
  WindowPlacement placement;
  float targetFrameMs;  // 8.333333, the frame limiter's target
  float frameCount;     // frames completed so far
  float fps;
  float frameMs;
  float msAccum;
  int32_t seconds;
  int32_t targetFps;    // 120
  uint64_t perfFrequency;
  uint64_t frameStart;
  bool timerPeriodSet;
  float sinDeg[360];
  float cosDeg[360];
  uint32_t palette16[16];
  uint32_t palette128[128];
  uint32_t palette132[132];
  float rotSinA[720];
  float rotCosA[720];
  float rotSinB[720];
  float rotCosB[720];
  float rotSinC[720];
  float rotCosC[720];
};

extern Screen* gScreen;
// 1 when the tick clock crossed a whole tick during the previous frame.
extern int32_t tickElapsed;

// A new zero-filled Screen with its frame buffer and tables (rotation
// tables excepted), or null with nothing left allocated.
Screen* CreateScreen(PlatformWindow* hwnd);
// Releases the frame buffer and the record.
void DestroyScreen(Screen* screen);
// The six half-degree rotation tables, filled once at startup.
void FillRotationTables(Screen* screen);
