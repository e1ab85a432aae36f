// The presentation window: creation, messages, presenting the frame.
//
// Messages follow the Win32 model so that the shell's window procedure is
// the same on every backend: the backend delivers MSG_CREATE inside
// OpenPresentationWindow, MSG_SIZE whenever the client size changes
// (lParam = width | height << 16), MSG_KEYUP with the virtual key in wParam
// and the key-state bits 30 and 31 in lParam, MSG_CLOSE when the window is
// asked to close; PostQuit places MSG_QUIT in the queue.
#pragma once
#include <cstdint>

enum : uint32_t {
  MSG_CREATE = 0x0001,
  MSG_SIZE = 0x0005,
  MSG_CLOSE = 0x0010,
  MSG_QUIT = 0x0012,
  MSG_KEYDOWN = 0x0100,
  MSG_KEYUP = 0x0101,
};
constexpr uintptr_t VKEY_ESCAPE = 0x1B;

struct PlatformWindow;       // HWND on Windows
struct PlatformDrawContext;  // HDC on Windows

struct WindowMessage {
  PlatformWindow* window;  // null for MSG_QUIT
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

// BITMAPINFO: a BITMAPINFOHEADER followed by one RGBQUAD (44 bytes).
struct BitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
struct BitmapInfo {
  BitmapInfoHeader bmiHeader;
  uint32_t bmiColors[1];
};
static_assert(sizeof(BitmapInfo) == 44);

// WINDOWPLACEMENT (44 bytes).
struct WindowPlacement {
  uint32_t length;
  uint32_t flags;
  uint32_t showCmd;
  int32_t minPosition[2];
  int32_t maxPosition[2];
  int32_t normalPosition[4];
};
static_assert(sizeof(WindowPlacement) == 44);

// Result -1 from MSG_CREATE makes window creation fail.
using WindowProcedure = intptr_t (*)(PlatformWindow* window, uint32_t message,
                                     uintptr_t wParam, intptr_t lParam);

// Registers the window class and creates a visible window whose client
// area is clientWidth x clientHeight; MSG_CREATE and the first MSG_SIZE
// arrive inside this call. Null when registration or creation fails.
PlatformWindow* OpenPresentationWindow(const char* title, int clientWidth,
                                       int clientHeight, WindowProcedure procedure);
// Turns the window into a borderless window covering its monitor (the
// WM_CREATE steps of the Win32 backend); on failure it stays windowed.
// The new client size arrives as MSG_SIZE.
void MakeWindowBorderless(PlatformWindow* window, WindowPlacement* placement);
// The window's drawing context, obtained once (GetDC).
PlatformDrawContext* GetDrawContext(PlatformWindow* window);

// PeekMessage with PM_REMOVE: true and *message filled when one was waiting.
bool PeekWindowMessage(WindowMessage* message);
// TranslateMessage + DispatchMessage: window messages reach the procedure.
void DispatchWindowMessage(const WindowMessage* message);
// PostQuitMessage.
void PostQuit(int exitCode);
// The procedure's fallback (DefWindowProc).
intptr_t DefaultWindowProcedure(PlatformWindow* window, uint32_t message,
                                uintptr_t wParam, intptr_t lParam);

// StretchDIBits of the whole bottom-up 32-bit frame onto the whole client
// area (SRCCOPY, the context's default stretch mode).
void PresentFrame(PlatformDrawContext* context, int clientWidth, int clientHeight,
                  const uint32_t* pixels, const BitmapInfo* bitmapInfo);
