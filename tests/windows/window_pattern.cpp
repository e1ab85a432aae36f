// A known picture through the Win32 window backend: the bottom half of
// the 640x480 frame red, the top half blue, and a green square in the
// bottom-left corner. A screenshot shows whether the bottom-up frame is
// presented the right way up and stretched over the whole client area.
// It also checks what the backend registered and made of the window: the
// class "KvoLibClass" with the icon group 5, a visible window without the
// overlapped-window bits. Ends on Escape release or a close request, with
// exit code 0 (3 when one of those checks failed).
#include <windows.h>

#include <cstdint>

#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/window.h"

namespace {

WindowPlacement gPlacement;
int gClientWidth = 0;
int gClientHeight = 0;

intptr_t PatternWindowProc(PlatformWindow* window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) {
  switch (message) {
    case MSG_CREATE:
      gPlacement.length = sizeof(WindowPlacement);
      MakeWindowBorderless(window, &gPlacement);
      return 0;
    case MSG_SIZE:
      gClientWidth = static_cast<int>(static_cast<uint32_t>(lParam) & 0xFFFF);
      gClientHeight = static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
      return 0;
    case MSG_KEYUP:
      if (wParam == VKEY_ESCAPE) PostQuit(0);
      return 0;
    case MSG_CLOSE:
      PostQuit(0);
      return 0;
    default:
      return DefaultWindowProcedure(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  PlatformWindow* window =
      OpenPresentationWindow("Window Pattern", kWidth, kHeight, PatternWindowProc);
  if (window == nullptr) return 1;
  HWND hwnd = reinterpret_cast<HWND>(window);
  char className[32] = {};
  GetClassNameA(hwnd, className, sizeof className);
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  bool windowAsDesigned = lstrcmpA(className, "KvoLibClass") == 0 &&
                          GetClassLongA(hwnd, GCL_HICON) != 0 &&
                          LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(5)) != nullptr &&
                          (style & WS_OVERLAPPEDWINDOW) == 0 && (style & WS_VISIBLE) != 0;
  auto* pixels = static_cast<uint32_t*>(AllocatePages(kWidth * kHeight * 4));
  if (pixels == nullptr) return 1;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint32_t colour = y < kHeight / 2 ? 0x00FF0000u : 0x000000FFu;  // row 0 is the bottom
      if (x < 64 && y < 64) colour = 0x0000FF00u;
      pixels[y * kWidth + x] = colour;
    }
  }
  BitmapInfo info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  PlatformDrawContext* context = GetDrawContext(window);
  WindowMessage message{};
  for (bool running = true; running;) {
    while (PeekWindowMessage(&message)) {
      if (message.message == MSG_QUIT || message.message == MSG_CLOSE) running = false;
      DispatchWindowMessage(&message);
    }
    PresentFrame(context, gClientWidth, gClientHeight, pixels, &info);
    SleepMilliseconds(8);
  }
  if (!windowAsDesigned) return 3;
  return static_cast<int>(message.wParam);
}
