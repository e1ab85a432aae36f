// State shared by the headless backend's files.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/headless/headless.h"
#include "platform/window.h"

// A value-initialised record has a null procedure, which DispatchWindowMessage skips.
struct PlatformWindow {
  WindowProcedure procedure;
  int clientWidth;
  int clientHeight;
  bool borderless;
};

struct HeadlessState {
  uint32_t calendarSeconds = 0;
  int monitorWidth = 640;
  int monitorHeight = 480;
  HeadlessFrameSink sink = nullptr;
  void* sinkUser = nullptr;
  bool windowCreationFails = false;
  // In all three counters a negative value means no injected failure.
  std::atomic<int64_t> pageAllocationsLeft{-1};
  std::atomic<int64_t> pageAllocationToFail{-1};
  std::atomic<int64_t> songHeapAllocationsLeft{-1};
  uint64_t presentedFrames = 0;
  PlatformWindow window{};
  // The window record keeps its address either way; this flag decides whether HeadlessPostMessage
  // attaches it.
  bool windowOpen = false;
};

HeadlessState& Headless();

