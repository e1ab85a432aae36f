// The lock as a critical section.
#include "platform/lock.h"

#include <windows.h>

#include <new>

struct PlatformLock {
  CRITICAL_SECTION section;
};

PlatformLock* CreateLock() {
  auto* lock = new (std::nothrow) PlatformLock;
  if (lock != nullptr) InitializeCriticalSection(&lock->section);
  return lock;
}

void EnterLock(PlatformLock* lock) {
  if (lock != nullptr) EnterCriticalSection(&lock->section);
}

bool TryEnterLock(PlatformLock* lock) { return lock == nullptr || TryEnterCriticalSection(&lock->section) != 0; }

void LeaveLock(PlatformLock* lock) {
  if (lock != nullptr) LeaveCriticalSection(&lock->section);
}

void DestroyLock(PlatformLock* lock) {
  if (lock == nullptr) return;
  DeleteCriticalSection(&lock->section);
  delete lock;
}
