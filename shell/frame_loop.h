// The frame loop: messages, clear, timeline, present, pace, clocks.
#pragma once
#include <cstdint>

struct Screen;
struct Timeline;

// Runs frames while gScreen->running; then releases the Screen and returns
// the wParam of the quit message retrieved (the exit code; 0 when a close
// request ended it without one).
int RunFrameLoop(Timeline* timeline);

// Milliseconds since frameStart, as float(now - start) * 1000 / float(freq).
float MeasureFrameMs(const Screen* screen);
// Sleeps until targetFrameMs has passed since frameStart; returns the last
// measurement.
float PaceFrame(const Screen* screen);
// The end-of-frame clocks: fps, frameMs, frameCount, msAccum/seconds,
// tickDelta, tickTime and tickElapsed.
void AdvanceFrameClocks(Screen* screen, float ms);
