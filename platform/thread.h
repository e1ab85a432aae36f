// One extra thread of high priority (the music player's render thread).
#pragma once
#include <cstdint>

struct PlatformThread;

using ThreadProcedure = int (*)();

// CreateThread: starts `procedure` at once; null on failure.
PlatformThread* StartThread(ThreadProcedure procedure);
// SetThreadPriority(THREAD_PRIORITY_TIME_CRITICAL), or the highest priority
// the system allows this process; failing silently.
void RaiseThreadPriority(PlatformThread* thread);
// WaitForSingleObject(INFINITE): returns once the thread has ended.
void WaitForThread(PlatformThread* thread);
// CloseHandle: releases the handle; a thread still running goes on
// (detached). Safe to call from the thread itself.
void CloseThread(PlatformThread* thread);
// Sleep(ms) for the calling thread, in real time on every backend (the
// headless clock's SleepMilliseconds only moves its virtual counter).
void SleepThread(uint32_t ms);
