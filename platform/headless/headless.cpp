/*
 * Holds the one state object behind the headless clock and window, and the calls that configure
 * it. Settings outlast the test that made them, so HeadlessReset has to run before code that
 * relies on the defaults. AllocationAllowed uses up the failure counters as allocations happen;
 * they are atomic, while the other fields have no locking of their own.
 */
#include "platform/headless/headless.h"

#include "platform/headless/headless_state.h"
#include "platform/posix/allocation_gate.h"
#include "platform/shared/message_queue.h"
#include "platform/shared/virtual_clock.h"

HeadlessState& Headless() {
  static HeadlessState state;
  return state;
}

void HeadlessReset() {
  HeadlessState& s = Headless();
  ResetVirtualClock();
  s.calendarSeconds = 0;
  s.monitorWidth = 640;
  s.monitorHeight = 480;
  s.sink = nullptr;
  s.sinkUser = nullptr;
  s.windowCreationFails = false;
  s.pageAllocationsLeft = -1;
  s.pageAllocationToFail = -1;
  s.songHeapAllocationsLeft = -1;
  s.presentedFrames = 0;
  // Pointers to the old window still lead to this record, but its procedure is now null, so
  // DispatchWindowMessage ignores them.
  s.window = PlatformWindow{};
  s.windowOpen = false;
  ClearMessageQueue();
}

void HeadlessSetCalendarSeconds(uint32_t seconds) { Headless().calendarSeconds = seconds; }

void HeadlessSetMonitorSize(int width, int height) {
  Headless().monitorWidth = width;
  Headless().monitorHeight = height;
}

void HeadlessSetFrameSink(HeadlessFrameSink sink, void* user) {
  Headless().sink = sink;
  Headless().sinkUser = user;
}

void HeadlessPostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  HeadlessState& s = Headless();
  // Posted while no window is open, the message carries a null window and is dropped at dispatch.
  PostQueuedMessage(WindowMessage{s.windowOpen ? &s.window : nullptr, message, wParam, lParam});
}

void HeadlessSetWindowCreationFails(bool fails) { Headless().windowCreationFails = fails; }

void HeadlessFailPageAllocationsAfter(int64_t count) { Headless().pageAllocationsLeft = count; }

void HeadlessFailOnePageAllocation(int64_t number) { Headless().pageAllocationToFail = number; }

void HeadlessFailSongHeapAllocationsAfter(int64_t count) {
  Headless().songHeapAllocationsLeft = count;
}

uint64_t HeadlessPresentedFrames() { return Headless().presentedFrames; }
bool HeadlessWindowIsBorderless() { return Headless().window.borderless; }
uint64_t HeadlessCounter() { return VirtualClockCounter(); }

bool AllocationAllowed(AllocationKind kind) {
  if (kind == AllocationKind::Pages) {
    // Counts down to the one allocation that fails; -1 once passed.
    int64_t n = Headless().pageAllocationToFail.load(std::memory_order_relaxed);
    // With number 2, two calls see 2 and 1 and go on, the third sees 0 and is refused, and the
    // counter rests at -1. A refusal here leaves the budget below untouched.
    if (n >= 0 && Headless().pageAllocationToFail.fetch_sub(1) == 0) return false;
  }
  std::atomic<int64_t>& left = kind == AllocationKind::Pages ? Headless().pageAllocationsLeft
                                                             : Headless().songHeapAllocationsLeft;
  int64_t n = left.load(std::memory_order_relaxed);
  while (n >= 0) {
    if (n == 0) return false;
    // A failed exchange reloads n, so two threads cannot both take the last allowance. A budget of
    // 2 goes 2, 1, 0, and 0 then refuses every later call until it is set again.
    if (left.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return true;
  }
  return true;
}
