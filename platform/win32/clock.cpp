// Performance counter, Sleep, the 1 ms timer period and a high-resolution
// waitable timer where the system has one.
#include "platform/clock.h"

#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

uint64_t ReadPerformanceCounter() {
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  return static_cast<uint64_t>(value.QuadPart);
}

uint64_t ReadPerformanceFrequency() {
  LARGE_INTEGER value;
  QueryPerformanceFrequency(&value);
  return static_cast<uint64_t>(value.QuadPart);
}

void SleepMilliseconds(uint32_t ms) { Sleep(ms); }

namespace {

// Made by RequestMillisecondTimer.
HANDLE gTimer = nullptr;

// Looked up rather than imported, so that the program still starts where
// the call does not exist; older systems refuse the flag and get null.
HANDLE CreateHighResolutionTimer() {
  using Create = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPCWSTR, DWORD, DWORD);
  auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32"), "CreateWaitableTimerExW")));
  return create != nullptr
             ? create(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS)
             : nullptr;
}

}  // namespace

// With the high-resolution timer: one wait for the time left, in 100 ns
// units. Without it, as the 1 ms timer period allows: Sleep for the whole
// milliseconds left, Sleep(0) for the last fraction. (A frame's wait: far
// below the 7 minutes that 32 bits of 100 ns hold.)
void WaitForCounter(uint64_t deadline) {
  const uint64_t frequency = ReadPerformanceFrequency();
  for (;;) {
    const uint64_t now = ReadPerformanceCounter();
    if (now >= deadline) return;
    const DWORD left = static_cast<DWORD>((deadline - now) * 10000000u / frequency);
    if (gTimer != nullptr) {
      LARGE_INTEGER due;
      due.QuadPart = -static_cast<LONGLONG>(left);
      if (SetWaitableTimer(gTimer, &due, 0, nullptr, nullptr, FALSE)) {
        WaitForSingleObject(gTimer, INFINITE);
        continue;
      }
    }
    Sleep(left / 10000u);
  }
}

// The 1 ms period for Sleep, and the waitable timer where there is one.
bool RequestMillisecondTimer() {
  gTimer = CreateHighResolutionTimer();
  return timeBeginPeriod(1) == TIMERR_NOERROR;
}
