#include "platform/clock.h"

#include <SDL.h>

#include <ctime>

#include "platform/posix/allocation_gate.h"
#include "platform/random.h"

uint64_t ReadPerformanceCounter() { return SDL_GetPerformanceCounter(); }

uint64_t ReadPerformanceFrequency() { return SDL_GetPerformanceFrequency(); }

void SleepMilliseconds(uint32_t ms) { SDL_Delay(ms); }

// Sleeps are already accurate to well below a millisecond here.
bool RequestMillisecondTimer() { return true; }

uint32_t CalendarSeconds() { return static_cast<uint32_t>(std::time(nullptr)); }

bool AllocationAllowed(AllocationKind) { return true; }
