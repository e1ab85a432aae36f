// The lock through the C++ runtime's mutex, shared by the SDL and headless
// backends.
#include "platform/lock.h"

#include <mutex>
#include <new>

struct PlatformLock {
  std::mutex mutex;
};

PlatformLock* CreateLock() { return new (std::nothrow) PlatformLock; }

void EnterLock(PlatformLock* lock) {
  if (lock != nullptr) lock->mutex.lock();
}

bool TryEnterLock(PlatformLock* lock) { return lock == nullptr || lock->mutex.try_lock(); }

void LeaveLock(PlatformLock* lock) {
  if (lock != nullptr) lock->mutex.unlock();
}

void DestroyLock(PlatformLock* lock) { delete lock; }
