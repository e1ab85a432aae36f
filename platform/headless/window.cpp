/*
 * Simulates one window without a screen: its record lives in the headless state, and its procedure
 * is called directly for creation and size changes. Posted messages wait in the shared queue until
 * PeekWindowMessage takes them and DispatchWindowMessage delivers them.
 */
#include "platform/window.h"

#include "platform/headless/headless_state.h"
#include "platform/shared/message_queue.h"

namespace {
// Width goes in the low 16 bits and height in the next 16: 640x480 gives 0x01E00280. The masks
// keep an oversized or negative width out of the height.
intptr_t SizeParam(int width, int height) {
  return static_cast<intptr_t>((static_cast<uint32_t>(width) & 0xFFFF) |
                               ((static_cast<uint32_t>(height) & 0xFFFF) << 16));
}
}  // namespace

PlatformWindow* OpenPresentationWindow(const char*, int clientWidth, int clientHeight,
                                       WindowProcedure procedure) {
  HeadlessState& s = Headless();
  if (s.windowCreationFails || procedure == nullptr) return nullptr;
  s.window = PlatformWindow{procedure, clientWidth, clientHeight, false};
  // Set before MSG_CREATE, so a message posted from inside the procedure already carries the
  // window.
  s.windowOpen = true;
  if (procedure(&s.window, MSG_CREATE, 0, 0) == -1) {
    s.windowOpen = false;
    return nullptr;
  }
  // The size is read back from the record, because the procedure may have changed it during
  // MSG_CREATE, for instance through MakeWindowBorderless.
  procedure(&s.window, MSG_SIZE, 0, SizeParam(s.window.clientWidth, s.window.clientHeight));
  return &s.window;
}

void MakeWindowBorderless(PlatformWindow* window, WindowPlacement* placement) {
  if (window == nullptr) return;
  HeadlessState& s = Headless();
  if (placement != nullptr) {
    // Saved before the monitor size overwrites the client size below.
    placement->normalPosition[0] = 0;
    placement->normalPosition[1] = 0;
    placement->normalPosition[2] = window->clientWidth;
    placement->normalPosition[3] = window->clientHeight;
  }
  window->borderless = true;
  window->clientWidth = s.monitorWidth;
  window->clientHeight = s.monitorHeight;
  window->procedure(window, MSG_SIZE, 0, SizeParam(s.monitorWidth, s.monitorHeight));
}

PlatformDrawContext* GetDrawContext(PlatformWindow* window) {
  return reinterpret_cast<PlatformDrawContext*>(window);
}

bool PeekWindowMessage(WindowMessage* message) {
  // Queued messages come first; the quit message is asked for only when the queue yields none.
  return TakeQueuedMessage(message) || TakeQuitMessage(message);
}

void DispatchWindowMessage(const WindowMessage* message) {
  if (message->window == nullptr || message->window->procedure == nullptr) return;
  message->window->procedure(message->window, message->message, message->wParam,
                             message->lParam);
}

void PresentFrame(PlatformDrawContext*, int, int, const uint32_t* pixels,
                  const BitmapInfo* bitmapInfo) {
  HeadlessState& s = Headless();
  ++s.presentedFrames;
  if (s.sink != nullptr && bitmapInfo != nullptr) {
    s.sink(pixels, bitmapInfo->bmiHeader.biWidth, bitmapInfo->bmiHeader.biHeight, s.sinkUser);
  }
}
