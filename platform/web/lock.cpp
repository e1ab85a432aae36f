// The lock in the browser: the render thread is a fiber that runs only
// while another context sleeps or waits, so a flag is the whole lock. A
// context that finds it held waits in SleepThread, which lets the holder
// run on and leave it.
#include "platform/lock.h"

#include <new>

#include "platform/thread.h"

struct PlatformLock {
  bool held;
};

PlatformLock* CreateLock() { return new (std::nothrow) PlatformLock{false}; }

void EnterLock(PlatformLock* lock) {
  if (lock == nullptr) return;
  while (lock->held) SleepThread(1);
  lock->held = true;
}

bool TryEnterLock(PlatformLock* lock) {
  if (lock == nullptr) return true;
  if (lock->held) return false;
  lock->held = true;
  return true;
}

void LeaveLock(PlatformLock* lock) {
  if (lock != nullptr) lock->held = false;
}

void DestroyLock(PlatformLock* lock) { delete lock; }
