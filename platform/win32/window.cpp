// The presentation window through USER32 and GDI: class "KvoLibClass",
// an overlapped 640x480-client window that its WM_CREATE turns borderless
// over its monitor, the message pump and the StretchDIBits present.
#include "platform/window.h"

#include <windows.h>

// Runs the shell's window procedure behind a USER32 window and draws its frames with GDI. Messages
// sent by Windows reach the procedure through ForwardWindowMessage; queued ones are first taken by
// PeekWindowMessage and handed back by DispatchWindowMessage. Windows and drawing contexts are
// plain handles cast to the platform's pointer types. The procedure and the last retrieved message
// are globals, so one procedure serves the whole class.
static_assert(sizeof(BitmapInfo) == sizeof(BITMAPINFO));
// MakeWindowBorderless and PresentFrame hand these structs to Windows by pointer cast, so their
// sizes have to agree.
static_assert(sizeof(WindowPlacement) == sizeof(WINDOWPLACEMENT));

namespace {

constexpr const char* kClassName = "KvoLibClass";
constexpr WORD kIconResource = 5;
constexpr DWORD kOverlappedBits = 0x00CF0000;  // WS_OVERLAPPEDWINDOW
static_assert(WS_OVERLAPPEDWINDOW == kOverlappedBits);

WindowProcedure gProcedure = nullptr;
// The last message the pump retrieved, dispatched as it came (time and
// cursor position included).
MSG gLastMessage;

PlatformWindow* ToPlatformWindow(HWND hwnd) { return reinterpret_cast<PlatformWindow*>(hwnd); }
HWND ToWindowHandle(PlatformWindow* window) { return reinterpret_cast<HWND>(window); }

// The class's window procedure: every message goes to the shell's.
LRESULT CALLBACK ForwardWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (gProcedure == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
  return gProcedure(ToPlatformWindow(hwnd), message, wParam, lParam);
}

}  // namespace

PlatformWindow* OpenPresentationWindow(const char* title, int clientWidth, int clientHeight,
                                       WindowProcedure procedure) {
  if (procedure == nullptr) return nullptr;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(WNDCLASSEXA);  // 48
  windowClass.style = 0;
  windowClass.lpfnWndProc = ForwardWindowMessage;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
  windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kClassName;
  if (RegisterClassExA(&windowClass) == 0) return nullptr;
  // Set before CreateWindowExA, which sends WM_CREATE before it returns; with a null procedure
  // that message would go to DefWindowProcA and the shell would miss it.
  gProcedure = procedure;

  RECT rect{0, 0, clientWidth, clientHeight};
  // Grows the rectangle outwards by the frame and caption, so left and top turn negative: with 8
  // pixel borders, 0..640 becomes -8..648, a width of 656.
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  // WM_CREATE (and with it the Screen and the borderless switch) happens
  // inside this call; its result -1 makes the creation fail.
  HWND hwnd = CreateWindowExA(0, kClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              CW_USEDEFAULT, CW_USEDEFAULT, rect.right - rect.left,
                              rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
  return ToPlatformWindow(hwnd);
}

void MakeWindowBorderless(PlatformWindow* window, WindowPlacement* placement) {
  HWND hwnd = ToWindowHandle(window);
  if (hwnd == nullptr || placement == nullptr) return;
  LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  // With none of these bits left the window is borderless already, and a repeated call changes
  // nothing.
  if ((static_cast<DWORD>(style) & kOverlappedBits) == 0) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(MONITORINFO);  // 40
  // Windows expects the caller to have set placement->length (44). Both queries come before the
  // first change, so a failure leaves the window as it was.
  if (!GetWindowPlacement(hwnd, reinterpret_cast<WINDOWPLACEMENT*>(placement))) return;
  if (!GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor)) return;
  // Clears only the frame bits: 0x10CF0000 becomes 0x10000000, which keeps WS_VISIBLE.
  SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(static_cast<DWORD>(style) & ~kOverlappedBits));
  const RECT& r = monitor.rcMonitor;
  // SWP_FRAMECHANGED makes Windows apply the new style to the frame. A monitor spanning 1920..3840
  // gives x 1920 and width 1920.
  SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

PlatformDrawContext* GetDrawContext(PlatformWindow* window) {
  return reinterpret_cast<PlatformDrawContext*>(GetDC(ToWindowHandle(window)));
}

bool PeekWindowMessage(WindowMessage* message) {
  // The null window filter takes in thread messages too. WM_QUIT also returns true here, so the
  // caller has to look for it.
  if (!PeekMessageA(&gLastMessage, nullptr, 0, 0, PM_REMOVE)) return false;
  *message = WindowMessage{ToPlatformWindow(gLastMessage.hwnd), gLastMessage.message,
                           gLastMessage.wParam, gLastMessage.lParam};
  return true;
}

void DispatchWindowMessage(const WindowMessage* message) {
  MSG msg = gLastMessage;
  // WindowMessage carries no time or cursor position; a message that differs from the last one
  // retrieved is rebuilt with those left zero.
  if (msg.hwnd != ToWindowHandle(message->window) || msg.message != message->message ||
      msg.wParam != message->wParam || msg.lParam != message->lParam) {
    msg = MSG{};
    msg.hwnd = ToWindowHandle(message->window);
    msg.message = message->message;
    msg.wParam = message->wParam;
    msg.lParam = message->lParam;
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

void PostQuit(int exitCode) { PostQuitMessage(exitCode); }

intptr_t DefaultWindowProcedure(PlatformWindow* window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam) {
  return DefWindowProcA(ToWindowHandle(window), message, wParam, lParam);
}

void PresentFrame(PlatformDrawContext* context, int clientWidth, int clientHeight,
                  const uint32_t* pixels, const BitmapInfo* bitmapInfo) {
  if (bitmapInfo == nullptr) return;
  // The source size comes from the header, the target size from the client area: 640x480 onto
  // 1920x1080 stretches 3 times across and 2.25 times down.
  StretchDIBits(reinterpret_cast<HDC>(context), 0, 0, clientWidth, clientHeight, 0, 0,
                bitmapInfo->bmiHeader.biWidth, bitmapInfo->bmiHeader.biHeight, pixels,
                reinterpret_cast<const BITMAPINFO*>(bitmapInfo), DIB_RGB_COLORS, SRCCOPY);
}
