// The one application-wide record: the frame buffer and its bitmap header,
// the window, the frame and tick clocks and the shared lookup tables.
#pragma once
#include <cstdint>

#include "gfx/frame.h"
#include "gfx/surface.h"
#include "platform/window.h"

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
  // sinDeg ... rotCosC, in this order; the rotation tables are zero until
  // FillRotationTables.
  FrameTables tables;
};

extern Screen* gScreen;
// 1 when the tick clock crossed a whole tick during the previous frame.
extern int32_t tickElapsed;

// A new zero-filled Screen with its frame buffer and tables (rotation
// tables excepted), or null with nothing left allocated.
Screen* CreateScreen(PlatformWindow* hwnd);
// The frame record of the frame being drawn: the frame buffer, the clocks,
// tickElapsed and the tables.
Frame ScreenFrame(Screen* screen);
// Releases the frame buffer and the record.
void DestroyScreen(Screen* screen);
// The degree tables and the palettes (CreateScreen fills them).
void FillScreenTables(FrameTables* tables);
// The six half-degree rotation tables, filled once at startup.
void FillRotationTables(FrameTables* tables);
