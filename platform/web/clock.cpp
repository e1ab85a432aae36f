// The clock: performance.now() in microseconds, or the test mode's virtual
// counter, which moves only when the program sleeps.
#include "platform/clock.h"

#include <emscripten/emscripten.h>

#include "platform/posix/allocation_gate.h"
#include "platform/random.h"
#include "platform/web/web_state.h"

namespace {
constexpr uint64_t kCountsPerSecond = 1000000;
}

EM_JS(double, mg_now_ms, (), { return performance.now(); });
EM_JS(double, mg_calendar_seconds, (), { return Math.floor(Date.now() / 1000); });
EM_ASYNC_JS(void, mg_yield_ms, (double ms), { await MG.yieldMs(ms); });

double WebNowMs() { return mg_now_ms(); }

void YieldToBrowser(double ms) { mg_yield_ms(ms); }

uint64_t& WebVirtualCounter() {
  static uint64_t counter = 0;
  return counter;
}

uint64_t ReadPerformanceCounter() {
  if (WebTestMode()) return WebVirtualCounter();
  double us = mg_now_ms() * 1000.0;
  return us > 0.0 ? static_cast<uint64_t>(us) : 0;
}

uint64_t ReadPerformanceFrequency() {
  return WebTestMode() ? kVirtualCountsPerSecond : kCountsPerSecond;
}

void SleepMilliseconds(uint32_t ms) {
  if (WebTestMode()) {
    // As headless: Sleep(0) still moves the clock by a third of a
    // millisecond, so the pacing loop always ends.
    WebVirtualCounter() += ms == 0 ? kVirtualCountsPerMs / 3 : uint64_t{ms} * kVirtualCountsPerMs;
    return;
  }
  SleepOnMainContext(ms);
}

void WaitForCounter(uint64_t deadline) {
  if (WebTestMode()) {
    if (WebVirtualCounter() < deadline) WebVirtualCounter() = deadline;
    return;
  }
  // Counts are whole microseconds of performance.now().
  SleepOnMainContextUntil(static_cast<double>(deadline) / 1000.0);
}

bool RequestMillisecondTimer() { return true; }

uint32_t CalendarSeconds() {
  if (WebTestMode()) return WebTestSeed();
  return static_cast<uint32_t>(mg_calendar_seconds());
}

bool AllocationAllowed(AllocationKind) { return true; }
