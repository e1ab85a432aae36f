// High-resolution counter, millisecond sleep, timer resolution.
#pragma once
#include <cstdint>

uint64_t ReadPerformanceCounter();
uint64_t ReadPerformanceFrequency();
// Sleeps about `ms` milliseconds; 0 gives up the rest of the time slice.
void SleepMilliseconds(uint32_t ms);
// Asks for 1 ms timer resolution (timeBeginPeriod(1)); true on success.
bool RequestMillisecondTimer();
