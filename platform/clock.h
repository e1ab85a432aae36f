// High-resolution counter, sleeps, timer resolution.
#pragma once
#include <cstdint>

uint64_t ReadPerformanceCounter();
uint64_t ReadPerformanceFrequency();
// Sleeps about `ms` milliseconds; 0 gives up the rest of the time slice.
void SleepMilliseconds(uint32_t ms);
// Returns once the performance counter has reached `deadline` (at once when
// it already has), asleep as far as the system's timers allow and never
// early: the frame limiter's wait for the next frame's due time.
void WaitForCounter(uint64_t deadline);
// Asks for 1 ms timer resolution (timeBeginPeriod(1)); true on success.
bool RequestMillisecondTimer();
