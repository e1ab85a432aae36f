// Performance counter, Sleep and the 1 ms timer period.
#include "platform/clock.h"

#include <windows.h>

uint64_t ReadPerformanceCounter() {
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  return static_cast<uint64_t>(value.QuadPart);
}

uint64_t ReadPerformanceFrequency() {
  LARGE_INTEGER value;
  QueryPerformanceFrequency(&value);
  return static_cast<uint64_t>(value.QuadPart);
}

void SleepMilliseconds(uint32_t ms) { Sleep(ms); }

bool RequestMillisecondTimer() { return timeBeginPeriod(1) == TIMERR_NOERROR; }
