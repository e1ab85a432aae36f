// The fixed-step virtual clock of the headless backend and the browser's
// test mode: 120000 counts per second, moved only when the program sleeps
// (n ms: n x 120 counts; Sleep(0): 40 counts, so a pacing loop always
// ends). Every paced frame therefore measures exactly 8.333333 ms.
#pragma once
#include <cstdint>

constexpr uint64_t kVirtualCountsPerSecond = 120000;
constexpr uint64_t kVirtualCountsPerMs = kVirtualCountsPerSecond / 1000;

uint64_t VirtualClockCounter();
// SleepMilliseconds on the virtual clock.
void SleepOnVirtualClock(uint32_t ms);
// WaitForCounter on it: the clock jumps to the due time, so every paced
// frame measures exactly the schedule's counts.
void WaitOnVirtualClock(uint64_t deadline);
// Back to 0.
void ResetVirtualClock();
