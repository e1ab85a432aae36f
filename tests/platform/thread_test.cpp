// The extra thread: it runs, it can be joined, it can release itself.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/thread.h"

namespace {

std::atomic<int> gRuns{0};
std::atomic<PlatformThread*> gSelf{nullptr};
std::atomic<bool> gSelfReleased{false};

int CountRun() {
  gRuns.fetch_add(1);
  return 0;
}

// Waits for its own handle, then releases it as the player's song end does.
int ReleaseItself() {
  PlatformThread* self;
  while ((self = gSelf.exchange(nullptr)) == nullptr) SleepThread(1);
  CloseThread(self);
  gSelfReleased.store(true);
  return 0;
}

TEST(Thread, RunsItsProcedureAndIsJoined) {
  gRuns = 0;
  PlatformThread* thread = StartThread(CountRun);
  ASSERT_NE(thread, nullptr);
  RaiseThreadPriority(thread);  // may not be allowed; must not fail loudly
  WaitForThread(thread);
  EXPECT_EQ(gRuns.load(), 1);
  CloseThread(thread);
}

TEST(Thread, CanReleaseItsOwnHandle) {
  gSelfReleased = false;
  PlatformThread* thread = StartThread(ReleaseItself);
  ASSERT_NE(thread, nullptr);
  gSelf.store(thread);
  while (!gSelfReleased.load()) SleepThread(1);
}

TEST(Thread, NullArgumentsAreIgnored) {
  EXPECT_EQ(StartThread(nullptr), nullptr);
  RaiseThreadPriority(nullptr);
  WaitForThread(nullptr);
  CloseThread(nullptr);
}

}  // namespace
