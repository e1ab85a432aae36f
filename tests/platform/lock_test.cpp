// The platform lock: one thread at a time inside, and a try that never
// waits.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/lock.h"

namespace {

// Plain, unsynchronized counters: only the lock keeps the sums whole (and
// ThreadSanitizer reports any increment it does not order).
TEST(PlatformLock, LetsOneThreadInAtATime) {
  PlatformLock* lock = CreateLock();
  ASSERT_NE(lock, nullptr);
  long total = 0;
  int inside = 0, mostInside = 0;
  constexpr int kThreads = 4, kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        if (i % 3 == 0 && t % 2 == 0) {
          while (!TryEnterLock(lock)) std::this_thread::yield();
        } else {
          EnterLock(lock);
        }
        if (++inside > mostInside) mostInside = inside;
        total += 1;
        --inside;
        LeaveLock(lock);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(total, long{kThreads} * kRounds);
  EXPECT_EQ(mostInside, 1);
  DestroyLock(lock);
}

TEST(PlatformLock, TryFailsWhileAnotherThreadHoldsIt) {
  PlatformLock* lock = CreateLock();
  ASSERT_NE(lock, nullptr);
  std::atomic<int> step{0};
  std::thread holder([&] {
    EnterLock(lock);
    step.store(1);
    while (step.load() != 2) std::this_thread::yield();
    LeaveLock(lock);
    step.store(3);
  });
  while (step.load() != 1) std::this_thread::yield();
  EXPECT_FALSE(TryEnterLock(lock));
  step.store(2);
  while (step.load() != 3) std::this_thread::yield();
  EXPECT_TRUE(TryEnterLock(lock));
  LeaveLock(lock);
  holder.join();
  DestroyLock(lock);
}

TEST(PlatformLock, NullLockIsNoLock) {
  EnterLock(nullptr);
  LeaveLock(nullptr);
  EXPECT_TRUE(TryEnterLock(nullptr));
  DestroyLock(nullptr);
}

}  // namespace
