// One extra thread of high priority (the music player's render thread).
#pragma once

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
