// The message queue of the backends that emulate a Win32 window (sdl, web,
// headless): messages the backend posts come first, then its own events,
// and the MSG_QUIT that PostQuit left comes last, once.
#pragma once
#include "platform/window.h"

// Queues a message to be taken before the backend's own events.
void PostQueuedMessage(const WindowMessage& message);
// Takes the oldest posted message; false when none waits.
bool TakeQueuedMessage(WindowMessage* message);
// Takes MSG_QUIT (wParam the exit code) once after PostQuit; false otherwise.
bool TakeQuitMessage(WindowMessage* message);
// Empties the queue and forgets a posted quit.
void ClearMessageQueue();
