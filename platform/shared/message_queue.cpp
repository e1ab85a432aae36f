/*
 * Posted messages wait in a deque, while a quit is kept apart as a flag with its exit code, so the
 * caller can take it after its own events.
 */
#include "platform/shared/message_queue.h"

#include <deque>

namespace {
std::deque<WindowMessage> gPosted;
bool gQuitPosted = false;
int gQuitCode = 0;
}  // namespace

void PostQueuedMessage(const WindowMessage& message) { gPosted.push_back(message); }

bool TakeQueuedMessage(WindowMessage* message) {
  if (gPosted.empty()) return false;
  *message = gPosted.front();
  gPosted.pop_front();
  return true;
}

bool TakeQuitMessage(WindowMessage* message) {
  if (!gQuitPosted) return false;
  gQuitPosted = false;
  *message = WindowMessage{nullptr, MSG_QUIT, static_cast<uintptr_t>(gQuitCode), 0};
  return true;
}

void ClearMessageQueue() {
  gPosted.clear();
  gQuitPosted = false;
  gQuitCode = 0;
}

// A second call before the quit is taken replaces the exit code; still only one MSG_QUIT comes
// out.
void PostQuit(int exitCode) {
  gQuitPosted = true;
  gQuitCode = exitCode;
}

intptr_t DefaultWindowProcedure(PlatformWindow*, uint32_t, uintptr_t, intptr_t) { return 0; }
