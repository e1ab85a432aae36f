// A lock that lets one thread at a time into a critical section (the music
// player's host operations). Every function takes a null lock (creation
// failed) as no lock at all: entering always succeeds.
#pragma once

struct PlatformLock;

// InitializeCriticalSection of a new lock; null when no memory is left.
PlatformLock* CreateLock();
// EnterCriticalSection: waits until no other thread holds the lock. Not
// recursive: a thread that holds it must not enter it again.
void EnterLock(PlatformLock* lock);
// TryEnterCriticalSection: takes the lock only when it is free at once;
// true when taken.
bool TryEnterLock(PlatformLock* lock);
// LeaveCriticalSection, by the thread that entered.
void LeaveLock(PlatformLock* lock);
// DeleteCriticalSection and release; the lock must be free.
void DestroyLock(PlatformLock* lock);
