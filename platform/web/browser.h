// The page's own clock and its turn: what the clock, the fibers and the
// window of the web backend all build on.
#pragma once
#include <cstdint>

// Milliseconds on the browser's monotonic clock (performance.now()).
double WebNowMs();
// Whole seconds of the calendar (Date.now()).
uint32_t WebCalendarSeconds();
// Gives the browser its turn for about `ms` milliseconds (0: one turn).
void YieldToBrowser(double ms);
