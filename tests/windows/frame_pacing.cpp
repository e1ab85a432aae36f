// The frame limiter's wait on Windows: 360 frames on the schedule of 120 a
// second. Prints the rate reached, how late the waits woke and whether the
// system has the high-resolution waitable timer (else the waits are Sleep
// calls); fails only when a wait returned before its due time.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "platform/clock.h"

int main() {
  RequestMillisecondTimer();
  using Create = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPCWSTR, DWORD, DWORD);
  auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateWaitableTimerExW")));
  HANDLE probe = create != nullptr ? create(nullptr, nullptr, 2, TIMER_ALL_ACCESS) : nullptr;
  std::printf("high-resolution waitable timer: %s\n", probe != nullptr ? "yes" : "no (Sleep)");
  const uint64_t frequency = ReadPerformanceFrequency();
  const uint64_t start = ReadPerformanceCounter();
  const int frames = 360;
  int early = 0;
  double lateSum = 0.0, lateMost = 0.0;
  for (int n = 1; n <= frames; ++n) {
    const uint64_t due = start + static_cast<uint64_t>(n) * frequency / 120;
    WaitForCounter(due);
    const uint64_t now = ReadPerformanceCounter();
    if (now < due) {
      ++early;
      continue;
    }
    const double late = static_cast<double>(now - due) * 1e6 / static_cast<double>(frequency);
    lateSum += late;
    if (late > lateMost) lateMost = late;
  }
  const double seconds =
      static_cast<double>(ReadPerformanceCounter() - start) / static_cast<double>(frequency);
  std::printf("%d frames in %.3f s: %.2f a second; woken %.0f us late on average, %.0f at most; "
              "%d early\n",
              frames, seconds, frames / seconds, lateSum / frames, lateMost, early);
  return early == 0 ? 0 : 1;
}
