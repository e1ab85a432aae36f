// The presentation window as a canvas scaled over the page: key, resize and
// page-hide events become window messages; frames are flipped to top-down
// RGBA and put on the canvas, which CSS stretches with nearest-neighbour
// pixels (image-rendering: pixelated).
#include "platform/window.h"

#include <emscripten/emscripten.h>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include <cstddef>
#include <cstdint>

#include "platform/shared/message_queue.h"
#include "platform/web/browser.h"
#include "platform/web/web_state.h"

struct PlatformWindow {
  WindowProcedure procedure;
};

namespace {
PlatformWindow gWindow;
bool gWindowOpen = false;
// The canvas's RGBA copy of the frame, top row first.
uint32_t* gRgba = nullptr;
int gRgbaPixels = 0;
}  // namespace

EM_JS(void, mg_open_window, (const char* title), { MG.openWindow(UTF8ToString(title)); });
EM_JS(int, mg_size_param, (), { return MG.sizeParam(); });
// Takes the oldest browser event into out[0..2]; 0 when none waits.
EM_JS(int, mg_next_event, (int32_t* out), {
  const e = MG.events.shift();
  if (!e) return 0;
  HEAP32[out >> 2] = e[0];
  HEAP32[(out >> 2) + 1] = e[1];
  HEAP32[(out >> 2) + 2] = e[2];
  return 1;
});
EM_JS(void, mg_present, (const uint32_t* rgba, int width, int height), {
  MG.present(rgba, width, height);
});

PlatformWindow* OpenPresentationWindow(const char* title, int, int, WindowProcedure procedure) {
  if (procedure == nullptr) return nullptr;
  mg_open_window(title);
  gWindow = PlatformWindow{procedure};
  gWindowOpen = true;
  if (procedure(&gWindow, MSG_CREATE, 0, 0) == -1) {
    gWindowOpen = false;
    return nullptr;
  }
  procedure(&gWindow, MSG_SIZE, 0, mg_size_param());
  return &gWindow;
}

// The canvas already covers the page; fullscreen needs a user gesture, so
// the page asks for it on its start click.
void MakeWindowBorderless(PlatformWindow* window, WindowPlacement* placement) {
  if (window == nullptr) return;
  if (placement != nullptr) {
    placement->normalPosition[0] = 0;
    placement->normalPosition[1] = 0;
    placement->normalPosition[2] = 640;
    placement->normalPosition[3] = 480;
  }
  window->procedure(window, MSG_SIZE, 0, mg_size_param());
}

PlatformDrawContext* GetDrawContext(PlatformWindow* window) {
  return reinterpret_cast<PlatformDrawContext*>(window);
}

void PostWebMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  PostQueuedMessage(WindowMessage{gWindowOpen ? &gWindow : nullptr, message, wParam, lParam});
}

bool PeekWindowMessage(WindowMessage* message) {
  if (TakeQueuedMessage(message)) return true;
  int32_t event[3];
  if (gWindowOpen && mg_next_event(event)) {
    *message = WindowMessage{&gWindow, static_cast<uint32_t>(event[0]),
                             static_cast<uintptr_t>(static_cast<uint32_t>(event[1])),
                             static_cast<intptr_t>(event[2])};
    return true;
  }
  return TakeQuitMessage(message);
}

void DispatchWindowMessage(const WindowMessage* message) {
  if (message->window == nullptr || message->window->procedure == nullptr) return;
  message->window->procedure(message->window, message->message, message->wParam,
                             message->lParam);
}

void PresentFrame(PlatformDrawContext*, int, int, const uint32_t* pixels,
                  const BitmapInfo* bitmapInfo) {
  if (pixels == nullptr || bitmapInfo == nullptr) return;
  int width = bitmapInfo->bmiHeader.biWidth;
  int height = bitmapInfo->bmiHeader.biHeight;
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return;
  if (WebTestMode()) {
    WebTestFrame(pixels, width, height);
    return;
  }
  PresentOnCanvas(pixels, width, height);
  // The browser shows the canvas only when it gets a turn, and a frame that
  // takes longer than the pacing target never sleeps: every presented frame
  // gives the browser (and a render thread that is due) its turn.
  SleepOnMainContext(0);
}

// Bottom-up 0xAARRGGBB (bytes B, G, R, A) to top-down bytes R, G, B, 255.
// A function of its own, calling nothing: the stack switching that sleeps
// need leaves it as the compiler made it.
__attribute__((noinline)) void ToCanvasOrder(const uint32_t* pixels, uint32_t* rgba, int width,
                                             int height) {
  for (int row = 0; row < height; ++row) {
    const uint32_t* from = pixels + static_cast<size_t>(height - 1 - row) * width;
    uint32_t* to = rgba + static_cast<size_t>(row) * width;
    int x = 0;
#if defined(__wasm_simd128__)
    // Four pixels at a time: one byte shuffle, the alpha bytes set.
    const v128_t opaque = wasm_i32x4_splat(static_cast<int32_t>(0xFF000000u));
    for (; x + 4 <= width; x += 4) {
      const v128_t p = wasm_v128_load(from + x);
      wasm_v128_store(to + x, wasm_v128_or(wasm_i8x16_shuffle(p, p, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9,
                                                              8, 11, 14, 13, 12, 15),
                                           opaque));
    }
#endif
    for (; x < width; ++x) {
      uint32_t p = from[x];
      to[x] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
    }
  }
}

void PresentOnCanvas(const uint32_t* pixels, int width, int height) {
  if (gRgbaPixels != width * height) {
    delete[] gRgba;
    gRgba = new uint32_t[static_cast<size_t>(width) * static_cast<size_t>(height)];
    gRgbaPixels = width * height;
  }
  ToCanvasOrder(pixels, gRgba, width, height);
  mg_present(gRgba, width, height);
}
