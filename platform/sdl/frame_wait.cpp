// The frame limiter's wait: one sleep to the due time itself. The kernel's
// high-resolution timers wake within tens of microseconds of it (with the
// 1 us timer slack RequestMillisecondTimer sets), so nothing is left to
// wait out awake.
#include <time.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/sdl/present_stats.h"

void WaitForCounter(uint64_t deadline) {
  const uint64_t before = ReadPerformanceCounter();
  if (before >= deadline) return;
  const timespec due{static_cast<time_t>(deadline / 1000000000u),
                     static_cast<long>(deadline % 1000000000u)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
  }
  CountFrameWait(deadline, before, ReadPerformanceCounter());
}
