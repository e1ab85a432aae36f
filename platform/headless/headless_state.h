// State shared by the headless backend's files.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>

#include "platform/headless/headless.h"
#include "platform/window.h"

struct PlatformWindow {
  WindowProcedure procedure;
  int clientWidth;
  int clientHeight;
  bool borderless;
};

struct HeadlessState {
  uint64_t counter = 0;
  uint32_t calendarSeconds = 0;
  int monitorWidth = 640;
  int monitorHeight = 480;
  HeadlessFrameSink sink = nullptr;
  void* sinkUser = nullptr;
  double frameWorkMs = 0.0;
  bool windowCreationFails = false;
  std::atomic<int64_t> pageAllocationsLeft{-1};
  std::atomic<int64_t> pageAllocationToFail{-1};
  std::atomic<int64_t> songHeapAllocationsLeft{-1};
  uint64_t presentedFrames = 0;
  PlatformWindow window{};
  bool windowOpen = false;
  std::deque<WindowMessage> queue;
  bool quitPosted = false;
  int quitCode = 0;
};

HeadlessState& Headless();

constexpr uint64_t kHeadlessCountsPerSecond = 120000;
constexpr uint64_t kHeadlessCountsPerMs = kHeadlessCountsPerSecond / 1000;
