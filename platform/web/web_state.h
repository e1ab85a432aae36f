// What the web backend's files share.
#pragma once
#include <cstdint>

// The page was opened as index.html?seed=N&frames=LIST: the show runs on
// the virtual clock (platform/shared/), without sound, and hashes frames.
bool WebTestMode();
// The seed of the test mode (0 otherwise).
uint32_t WebTestSeed();
// Hands a presented frame to the test mode (hash, progress, the end).
void WebTestFrame(const uint32_t* pixels, int width, int height);

// From the main context: sleeps in real time, running the render threads
// whose sleep is over and letting the browser work meanwhile.
void SleepOnMainContext(uint32_t ms);
// The same until performance.now() reaches `deadline` (milliseconds).
void SleepOnMainContextUntil(double deadline);
// Shows a bottom-up frame on the page's canvas.
void PresentOnCanvas(const uint32_t* pixels, int width, int height);
// Puts a message into the window's queue (seen by the next pump).
void PostWebMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
