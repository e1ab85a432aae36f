#include "platform/clock.h"

#include <SDL.h>
#include <sys/prctl.h>

#include <ctime>

#include "platform/posix/allocation_gate.h"
#include "platform/random.h"

uint64_t ReadPerformanceCounter() { return SDL_GetPerformanceCounter(); }

uint64_t ReadPerformanceFrequency() { return SDL_GetPerformanceFrequency(); }

void SleepMilliseconds(uint32_t ms) { SDL_Delay(ms); }

// The counterpart of a 1 ms timer period: the kernel may otherwise end a
// sleep up to 50 us late (the default timer slack), which the frame
// limiter's last short sleeps add up to a lost frame or two a second.
bool RequestMillisecondTimer() { return prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL) == 0; }

uint32_t CalendarSeconds() { return static_cast<uint32_t>(std::time(nullptr)); }

bool AllocationAllowed(AllocationKind) { return true; }
