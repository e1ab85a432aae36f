#include "platform/headless/headless.h"

#include <cmath>

#include "platform/headless/headless_state.h"
#include "platform/posix/allocation_gate.h"

HeadlessState& Headless() {
  static HeadlessState state;
  return state;
}

void HeadlessReset() {
  HeadlessState& s = Headless();
  s.counter = 0;
  s.calendarSeconds = 0;
  s.monitorWidth = 640;
  s.monitorHeight = 480;
  s.sink = nullptr;
  s.sinkUser = nullptr;
  s.frameWorkMs = 0.0;
  s.windowCreationFails = false;
  s.pageAllocationsLeft = -1;
  s.pageAllocationToFail = -1;
  s.songHeapAllocationsLeft = -1;
  s.presentedFrames = 0;
  s.window = PlatformWindow{};
  s.windowOpen = false;
  s.queue.clear();
  s.quitPosted = false;
  s.quitCode = 0;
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

void HeadlessSetFrameWorkMs(double ms) { Headless().frameWorkMs = ms; }

void HeadlessPostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  HeadlessState& s = Headless();
  s.queue.push_back(WindowMessage{s.windowOpen ? &s.window : nullptr, message, wParam, lParam});
}

void HeadlessSetWindowCreationFails(bool fails) { Headless().windowCreationFails = fails; }

void HeadlessFailPageAllocationsAfter(int64_t count) { Headless().pageAllocationsLeft = count; }

void HeadlessFailOnePageAllocation(int64_t number) { Headless().pageAllocationToFail = number; }

void HeadlessFailSongHeapAllocationsAfter(int64_t count) {
  Headless().songHeapAllocationsLeft = count;
}

uint64_t HeadlessPresentedFrames() { return Headless().presentedFrames; }
int HeadlessClientWidth() { return Headless().window.clientWidth; }
int HeadlessClientHeight() { return Headless().window.clientHeight; }
bool HeadlessWindowIsBorderless() { return Headless().window.borderless; }
uint64_t HeadlessCounter() { return Headless().counter; }

bool AllocationAllowed(AllocationKind kind) {
  if (kind == AllocationKind::Pages) {
    // Counts down to the one allocation that fails; -1 once passed.
    int64_t n = Headless().pageAllocationToFail.load(std::memory_order_relaxed);
    if (n >= 0 && Headless().pageAllocationToFail.fetch_sub(1) == 0) return false;
  }
  std::atomic<int64_t>& left = kind == AllocationKind::Pages ? Headless().pageAllocationsLeft
                                                             : Headless().songHeapAllocationsLeft;
  int64_t n = left.load(std::memory_order_relaxed);
  while (n >= 0) {
    if (n == 0) return false;
    if (left.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return true;
  }
  return true;
}
