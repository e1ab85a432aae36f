#include "shell/window.h"

#include "platform/random.h"
#include "shell/screen.h"

bool SetUpWindow() {
  SeedRandom(CalendarSeconds());
  return OpenPresentationWindow(kWindowTitle, 640, 480, WindowProc) != nullptr;
}

intptr_t WindowProc(PlatformWindow* hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case MSG_CREATE:
      gScreen = CreateScreen(hwnd);
      // Without a Screen nothing can run: fail the window's creation.
      if (gScreen == nullptr) return -1;
      MakeWindowBorderless(hwnd, &gScreen->placement);
      return 0;
    case MSG_SIZE:
      if (gScreen != nullptr) {
        auto bits = static_cast<uint32_t>(lParam);
        gScreen->clientWidth = static_cast<int32_t>(bits & 0xFFFF);
        gScreen->clientHeight = static_cast<int32_t>((bits >> 16) & 0xFFFF);
      }
      return 0;
    case MSG_KEYUP: {
      // Bit 30: previous key state; bit 31: transition state.
      bool wasDown = ((static_cast<uint64_t>(lParam) >> 30) & 1) != 0;
      bool isDown = ((static_cast<uint64_t>(lParam) >> 31) & 1) == 0;
      if (wasDown != isDown && wParam == VKEY_ESCAPE) PostQuit(0);
      return 0;
    }
    case MSG_CLOSE:
      PostQuit(0);
      return 0;
    default:
      return DefaultWindowProcedure(hwnd, message, wParam, lParam);
  }
}
