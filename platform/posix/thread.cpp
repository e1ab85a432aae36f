// The render thread through POSIX threads, shared by the SDL and headless
// backends.
#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <new>

struct PlatformThread {
  pthread_t handle;
  ThreadProcedure procedure;
  std::atomic<bool> joined;
};

namespace {
void* RunThreadProcedure(void* parameter) {
  // The record may be released by the procedure itself (CloseThread from
  // the thread), so it is not touched after the call.
  ThreadProcedure procedure = static_cast<PlatformThread*>(parameter)->procedure;
  procedure();
  return nullptr;
}
}  // namespace

PlatformThread* StartThread(ThreadProcedure procedure) {
  if (procedure == nullptr) return nullptr;
  auto* thread = new (std::nothrow) PlatformThread{};
  if (thread == nullptr) return nullptr;
  thread->procedure = procedure;
  if (pthread_create(&thread->handle, nullptr, RunThreadProcedure, thread) != 0) {
    delete thread;
    return nullptr;
  }
  return thread;
}

void RaiseThreadPriority(PlatformThread* thread) {
  if (thread == nullptr) return;
  // Real-time scheduling needs a privilege most sessions lack; without it
  // the thread keeps its ordinary priority.
  sched_param parameter{};
  parameter.sched_priority = sched_get_priority_max(SCHED_FIFO);
  if (pthread_setschedparam(thread->handle, SCHED_FIFO, &parameter) == 0) return;
  parameter.sched_priority = sched_get_priority_max(SCHED_RR);
  pthread_setschedparam(thread->handle, SCHED_RR, &parameter);
}

void WaitForThread(PlatformThread* thread) {
  if (thread == nullptr || thread->joined.load(std::memory_order_relaxed)) return;
  pthread_join(thread->handle, nullptr);
  thread->joined.store(true, std::memory_order_relaxed);
}

void CloseThread(PlatformThread* thread) {
  if (thread == nullptr) return;
  if (!thread->joined.load(std::memory_order_relaxed)) pthread_detach(thread->handle);
  delete thread;
}

void SleepThread(uint32_t ms) {
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}
