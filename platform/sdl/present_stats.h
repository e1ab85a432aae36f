// Counting of presented frames for measurements: when MG_PRESENT_STATS
// names a file, it holds the present path, the wall-clock time of the first
// present and the frames and seconds since then, rewritten on the first
// frame and then once every 120. The end-to-end test reads it for the frame
// rate and the time to the first frame. Without the variable nothing happens.
#pragma once
#include <SDL.h>

// renderer: null when the frame went through the window surface.
void CountPresentedFrame(SDL_Renderer* renderer);
