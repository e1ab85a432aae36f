/*
 * Forwards the counter, sleep and wait calls to the shared virtual clock; calendar time is read
 * from the headless state, which HeadlessSetCalendarSeconds and HeadlessReset write.
 */
#include "platform/clock.h"

#include "platform/headless/headless_state.h"
#include "platform/random.h"
#include "platform/shared/virtual_clock.h"

uint64_t ReadPerformanceCounter() { return VirtualClockCounter(); }

uint64_t ReadPerformanceFrequency() { return kVirtualCountsPerSecond; }

void SleepMilliseconds(uint32_t ms) { SleepOnVirtualClock(ms); }

void WaitForCounter(uint64_t deadline) { WaitOnVirtualClock(deadline); }

bool RequestMillisecondTimer() { return true; }

uint32_t CalendarSeconds() { return Headless().calendarSeconds; }
