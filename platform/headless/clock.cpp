#include "platform/clock.h"

#include "platform/headless/headless_state.h"
#include "platform/random.h"

uint64_t ReadPerformanceCounter() { return Headless().counter; }

uint64_t ReadPerformanceFrequency() { return kHeadlessCountsPerSecond; }

void SleepMilliseconds(uint32_t ms) {
  // Sleep(0) still moves the virtual clock, by a third of a millisecond,
  // so the pacing loop always ends.
  Headless().counter += ms == 0 ? kHeadlessCountsPerMs / 3 : uint64_t{ms} * kHeadlessCountsPerMs;
}

// The virtual clock jumps to the due time: every paced frame measures
// exactly the schedule's counts.
void WaitForCounter(uint64_t deadline) {
  if (Headless().counter < deadline) Headless().counter = deadline;
}

bool RequestMillisecondTimer() { return true; }

uint32_t CalendarSeconds() { return Headless().calendarSeconds; }
