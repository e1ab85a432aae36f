// The lock as a critical section.
#include "platform/lock.h"

#include <windows.h>

struct PlatformLock {
  CRITICAL_SECTION section;
};

// From the process heap: no C++ runtime allocation (and its exception
// support) in the presentation's executable.
PlatformLock* CreateLock() {
  auto* lock = static_cast<PlatformLock*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(PlatformLock)));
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
  HeapFree(GetProcessHeap(), 0, lock);
}
