// The clock: performance.now() in microseconds, or in the test mode the
// virtual clock, which moves only when the program sleeps.
#include "platform/clock.h"

#include "platform/posix/allocation_gate.h"
#include "platform/random.h"
#include "platform/shared/virtual_clock.h"
#include "platform/web/browser.h"
#include "platform/web/web_state.h"

namespace {
constexpr uint64_t kCountsPerSecond = 1000000;
}

uint64_t ReadPerformanceCounter() {
  if (WebTestMode()) return VirtualClockCounter();
  double us = WebNowMs() * 1000.0;
  return us > 0.0 ? static_cast<uint64_t>(us) : 0;
}

uint64_t ReadPerformanceFrequency() {
  return WebTestMode() ? kVirtualCountsPerSecond : kCountsPerSecond;
}

void SleepMilliseconds(uint32_t ms) {
  if (WebTestMode()) {
    SleepOnVirtualClock(ms);
    return;
  }
  SleepOnMainContext(ms);
}

void WaitForCounter(uint64_t deadline) {
  if (WebTestMode()) {
    WaitOnVirtualClock(deadline);
    return;
  }
  // Counts are whole microseconds of performance.now().
  SleepOnMainContextUntil(static_cast<double>(deadline) / 1000.0);
}

bool RequestMillisecondTimer() { return true; }

uint32_t CalendarSeconds() {
  if (WebTestMode()) return WebTestSeed();
  return WebCalendarSeconds();
}

bool AllocationAllowed(AllocationKind) { return true; }
