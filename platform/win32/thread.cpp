// The render thread through CreateThread.
#include "platform/thread.h"

#include <windows.h>

namespace {
// A thread here is the bare kernel handle cast to PlatformThread*, with no struct behind it; the
// procedure travels as the thread parameter, and CloseThread gives up the handle without ending
// the thread.
DWORD WINAPI RunThreadProcedure(LPVOID parameter) {
  auto procedure = reinterpret_cast<ThreadProcedure>(parameter);
  return static_cast<DWORD>(procedure());
}
}  // namespace

PlatformThread* StartThread(ThreadProcedure procedure) {
  if (procedure == nullptr) return nullptr;
  HANDLE thread = CreateThread(nullptr, 0, RunThreadProcedure,
                               reinterpret_cast<LPVOID>(procedure), 0, nullptr);
  // CreateThread gives null on failure, which passes through unchanged; the functions below that
  // take a thread ignore null.
  return reinterpret_cast<PlatformThread*>(thread);
}

void RaiseThreadPriority(PlatformThread* thread) {
  if (thread != nullptr) SetThreadPriority(reinterpret_cast<HANDLE>(thread), THREAD_PRIORITY_TIME_CRITICAL);
}

void WaitForThread(PlatformThread* thread) {
  if (thread != nullptr) WaitForSingleObject(reinterpret_cast<HANDLE>(thread), INFINITE);
}

void CloseThread(PlatformThread* thread) {
  if (thread != nullptr) CloseHandle(reinterpret_cast<HANDLE>(thread));
}

void SleepThread(uint32_t ms) { Sleep(ms); }
