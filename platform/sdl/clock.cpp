#include "platform/clock.h"

#include <SDL.h>
#include <sys/prctl.h>
#include <time.h>

#include <ctime>

#include "platform/posix/allocation_gate.h"
#include "platform/random.h"

// The counter is the monotonic clock in nanoseconds, the clock that the
// frame limiter sleeps on (frame_wait.cpp).
uint64_t ReadPerformanceCounter() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t ReadPerformanceFrequency() { return 1000000000u; }

void SleepMilliseconds(uint32_t ms) { SDL_Delay(ms); }

// The counterpart of a 1 ms timer period: the kernel may otherwise end a
// sleep up to 50 us late (the default timer slack).
bool RequestMillisecondTimer() { return prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL) == 0; }

uint32_t CalendarSeconds() { return static_cast<uint32_t>(std::time(nullptr)); }

bool AllocationAllowed(AllocationKind) { return true; }
