// Counting for measurements: when MG_PRESENT_STATS names a file, it holds
// the present path, the wall-clock time of the first present, and totals
// since then: frames, seconds, the process's CPU seconds, the seconds spent
// copying frames (the stretch, or the texture upload) and handing them to
// the window system, the limiter's sleeps and their seconds, and how late
// they woke, and the longest time between two presents. It is rewritten on the first frame and then once every 120.
// The end-to-end test reads it for the frame rate and where the time goes.
// Without the variable nothing is counted.
#pragma once
#include <SDL.h>

#include <cstdint>

// A presented frame; the counter readings before, after the copy and after
// the hand-over. renderer: null when the frame went through the window
// surface.
void CountPresentedFrame(SDL_Renderer* renderer, uint64_t start, uint64_t copied, uint64_t shown);
// One wait of the frame limiter: its due time, and the counter before and
// after it.
void CountFrameWait(uint64_t deadline, uint64_t before, uint64_t after);
