// The render thread as a fiber: a browser page without cross-origin
// isolation has no shared-memory threads, so the extra thread gets its own
// C stack and runs (through Asyncify) whenever the main context sleeps and
// the thread's own sleep is over. It runs until its next SleepThread.
#include "platform/thread.h"

#include <emscripten/fiber.h>

#include <cstdint>
#include <cstdlib>

#include "platform/web/browser.h"
#include "platform/web/web_state.h"

namespace {

constexpr size_t kCStackBytes = 256 * 1024;
// A thread resumed late is owed the turns it missed, as a real thread would
// have had them, but never more than this much time of them at once.
constexpr double kCatchUpMs = 50.0;
constexpr int kMaxTurnsAtOnce = 64;
constexpr size_t kAsyncifyStackBytes = 64 * 1024;
constexpr int kMaxThreads = 4;

}  // namespace

struct PlatformThread {
  emscripten_fiber_t fiber;
  ThreadProcedure procedure;
  double wakeMs;
  bool finished;
  bool closed;
  void* cStack;
  void* asyncifyStack;
};

namespace {

emscripten_fiber_t gMainFiber;
bool gMainFiberReady = false;
alignas(16) unsigned char gMainAsyncifyStack[kAsyncifyStackBytes];
PlatformThread* gThreads[kMaxThreads];
PlatformThread* gCurrent = nullptr;  // the fiber running, null on the main context

void FreeThread(PlatformThread* thread) {
  for (PlatformThread*& slot : gThreads) {
    if (slot == thread) slot = nullptr;
  }
  std::free(thread->cStack);
  std::free(thread->asyncifyStack);
  std::free(thread);
}

void RunFiber(void* argument) {
  auto* thread = static_cast<PlatformThread*>(argument);
  thread->procedure();
  thread->finished = true;
  // A fiber's entry must never return: back to the main context for good.
  emscripten_fiber_swap(&thread->fiber, &gMainFiber);
}

// Runs one thread until it sleeps or ends; main context only. False when
// the thread has ended and was released.
bool Resume(PlatformThread* thread) {
  gCurrent = thread;
  emscripten_fiber_swap(&gMainFiber, &thread->fiber);
  gCurrent = nullptr;
  if (thread->finished && thread->closed) {
    FreeThread(thread);
    return false;
  }
  return true;
}

void RunDueThreads() {
  if (gCurrent != nullptr) return;
  for (PlatformThread* thread : gThreads) {
    for (int turn = 0; thread != nullptr && turn < kMaxTurnsAtOnce; ++turn) {
      if (thread->finished || thread->wakeMs > WebNowMs() || !Resume(thread)) break;
    }
  }
}

// When the next sleeping thread wakes; a large value when none sleeps.
double NextWakeMs() {
  double next = 1e300;
  for (PlatformThread* thread : gThreads) {
    if (thread != nullptr && !thread->finished && thread->wakeMs < next) next = thread->wakeMs;
  }
  return next;
}

}  // namespace

void SleepOnMainContext(uint32_t ms) { SleepOnMainContextUntil(WebNowMs() + ms); }

void SleepOnMainContextUntil(double deadline) {
  do {
    RunDueThreads();
    double now = WebNowMs();
    double wait = deadline - now;
    double wake = NextWakeMs() - now;
    if (wake < wait) wait = wake;
    // Timers wake late by a millisecond or more: the last stretch is spent
    // in quick turns of the browser's task queue.
    YieldToBrowser(wait >= 6.0 ? static_cast<double>(static_cast<int>(wait) - 2) : 0.0);
  } while (WebNowMs() < deadline);
  RunDueThreads();
}

PlatformThread* StartThread(ThreadProcedure procedure) {
  if (procedure == nullptr || gCurrent != nullptr) return nullptr;
  int slot = 0;
  while (slot < kMaxThreads && gThreads[slot] != nullptr) ++slot;
  if (slot == kMaxThreads) return nullptr;
  auto* thread = static_cast<PlatformThread*>(std::calloc(1, sizeof(PlatformThread)));
  void* cStack = std::aligned_alloc(16, kCStackBytes);
  void* asyncifyStack = std::malloc(kAsyncifyStackBytes);
  if (thread == nullptr || cStack == nullptr || asyncifyStack == nullptr) {
    std::free(thread);
    std::free(cStack);
    std::free(asyncifyStack);
    return nullptr;
  }
  if (!gMainFiberReady) {
    emscripten_fiber_init_from_current_context(&gMainFiber, gMainAsyncifyStack,
                                               sizeof gMainAsyncifyStack);
    gMainFiberReady = true;
  }
  thread->procedure = procedure;
  thread->cStack = cStack;
  thread->asyncifyStack = asyncifyStack;
  emscripten_fiber_init(&thread->fiber, RunFiber, thread, cStack, kCStackBytes, asyncifyStack,
                        kAsyncifyStackBytes);
  gThreads[slot] = thread;
  thread->wakeMs = WebNowMs();
  // Started at once: it runs up to its first sleep.
  Resume(thread);
  return thread;
}

// A fiber takes whatever the main context gives it; there is no priority.
void RaiseThreadPriority(PlatformThread*) {}

void WaitForThread(PlatformThread* thread) {
  if (thread == nullptr || thread == gCurrent) return;
  while (!thread->finished) SleepOnMainContext(1);
}

void CloseThread(PlatformThread* thread) {
  if (thread == nullptr) return;
  thread->closed = true;
  // A thread closing itself is released once it has ended (by Resume).
  if (thread->finished && thread != gCurrent) FreeThread(thread);
}

void SleepThread(uint32_t ms) {
  if (gCurrent == nullptr) {
    SleepOnMainContext(ms);
    return;
  }
  PlatformThread* self = gCurrent;
  // From the time it was due, not the time it got its turn: see kCatchUpMs.
  double due = self->wakeMs;
  double now = WebNowMs();
  if (due < now - kCatchUpMs) due = now - kCatchUpMs;
  self->wakeMs = due + ms;
  emscripten_fiber_swap(&self->fiber, &gMainFiber);
}
