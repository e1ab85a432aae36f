/*
 * Keeps time in one counter that sleeps add to and waits raise.
 */
#include "platform/shared/virtual_clock.h"

namespace {
uint64_t gCounter = 0;
}

uint64_t VirtualClockCounter() { return gCounter; }

void SleepOnVirtualClock(uint32_t ms) {
  gCounter += ms == 0 ? kVirtualCountsPerMs / 3 : uint64_t{ms} * kVirtualCountsPerMs;
}

void WaitOnVirtualClock(uint64_t deadline) {
  // A due time already past leaves the counter unchanged.
  if (gCounter < deadline) gCounter = deadline;
}

void ResetVirtualClock() { gCounter = 0; }
