#include "platform/window.h"

#include <SDL.h>

#include <cstring>

#include "platform/clock.h"
#include "platform/frame_stretch.h"
#include "platform/sdl/present_choice.h"
#include "platform/sdl/present_stats.h"
#include "platform/sdl/window_mode.h"
#include "platform/shared/message_queue.h"

struct PlatformWindow {
  SDL_Window* window;
  // Null when frames go through the window surface (no GPU to scale).
  SDL_Renderer* renderer;
  SDL_Texture* texture;
  int textureWidth;
  int textureHeight;
  StretchPlan stretch;
  WindowProcedure procedure;
};

namespace {
PlatformWindow gWindow;
bool gWindowOpen = false;

intptr_t SizeParam(int width, int height) {
  return static_cast<intptr_t>((static_cast<uint32_t>(width) & 0xFFFF) |
                               ((static_cast<uint32_t>(height) & 0xFFFF) << 16));
}

void SendSize(PlatformWindow* window) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window->window, &w, &h);
  window->procedure(window, MSG_SIZE, 0, SizeParam(w, h));
}

// Turns one SDL event into a window message; false when it has none.
bool TranslateEvent(const SDL_Event& event, WindowMessage* message) {
  PlatformWindow* w = gWindowOpen ? &gWindow : nullptr;
  switch (event.type) {
    case SDL_QUIT:
      *message = WindowMessage{w, MSG_CLOSE, 0, 0};
      return w != nullptr;
    case SDL_WINDOWEVENT:
      if (w == nullptr) return false;
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        *message = WindowMessage{w, MSG_CLOSE, 0, 0};
        return true;
      }
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        *message = WindowMessage{w, MSG_SIZE, 0, SizeParam(event.window.data1, event.window.data2)};
        return true;
      }
      return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (w == nullptr) return false;
      uintptr_t key = event.key.keysym.sym == SDLK_ESCAPE
                          ? VKEY_ESCAPE
                          : static_cast<uintptr_t>(event.key.keysym.scancode) + 0x100;
      // Bit 30: the key was down before; bit 31: it is being released.
      bool up = event.type == SDL_KEYUP;
      uint32_t bits = 1u | (up || event.key.repeat ? 1u << 30 : 0u) | (up ? 1u << 31 : 0u);
      *message = WindowMessage{w, up ? MSG_KEYUP : MSG_KEYDOWN, key,
                               static_cast<intptr_t>(static_cast<uint64_t>(bits))};
      return true;
    }
    default:
      return false;
  }
}
}  // namespace

namespace {
// The window is created at once in its final form, borderless over the
// whole first display (as the Win32 window ends up), so the start waits for
// no mode or state change; when the display's bounds are unknown it opens
// at the client size and MakeWindowBorderless turns it fullscreen. A
// windowed presentation keeps the client size.
SDL_Window* CreateFinalWindow(const char* title, int clientWidth, int clientHeight) {
  SDL_Rect bounds{};
  if (!gPresentationWindowed && SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 &&
      bounds.h > 0) {
    return SDL_CreateWindow(title, bounds.x, bounds.y, bounds.w, bounds.h,
                            SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_BORDERLESS);
  }
  return SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, clientWidth,
                          clientHeight, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
}

// Borderless and exactly over the display that holds it.
bool CoversItsDisplay(SDL_Window* window) {
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) == 0) return false;
  const int display = SDL_GetWindowDisplayIndex(window);
  SDL_Rect bounds{};
  if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return false;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  return x == bounds.x && y == bounds.y && w == bounds.w && h == bounds.h;
}
}  // namespace

PlatformWindow* OpenPresentationWindow(const char* title, int clientWidth, int clientHeight,
                                       WindowProcedure procedure) {
  if (procedure == nullptr) return nullptr;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  SDL_Window* window = CreateFinalWindow(title, clientWidth, clientHeight);
  if (window == nullptr) return nullptr;
  SDL_Renderer* renderer = nullptr;
  if (!ChooseRendererOrSurface(window, &renderer)) {
    SDL_DestroyWindow(window);
    return nullptr;
  }
  gWindow = PlatformWindow{window, renderer, nullptr, 0, 0, StretchPlan{}, procedure};
  gWindowOpen = true;
  if (procedure(&gWindow, MSG_CREATE, 0, 0) == -1) {
    gWindowOpen = false;
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    return nullptr;
  }
  SendSize(&gWindow);
  return &gWindow;
}

void MakeWindowBorderless(PlatformWindow* window, WindowPlacement* placement) {
  if (window == nullptr || gPresentationWindowed) return;
  if (placement != nullptr) {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window->window, &x, &y);
    SDL_GetWindowSize(window->window, &w, &h);
    placement->normalPosition[0] = x;
    placement->normalPosition[1] = y;
    placement->normalPosition[2] = x + w;
    placement->normalPosition[3] = y + h;
  }
  // Borderless over the whole monitor that holds the window; no mode change
  // (nothing to do when the window was created so).
  if (!CoversItsDisplay(window->window) &&
      SDL_SetWindowFullscreen(window->window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    return;
  }
  SendSize(window);
}

PlatformDrawContext* GetDrawContext(PlatformWindow* window) {
  return reinterpret_cast<PlatformDrawContext*>(window);
}

bool PeekWindowMessage(WindowMessage* message) {
  if (TakeQueuedMessage(message)) return true;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (TranslateEvent(event, message)) return true;
  }
  return TakeQuitMessage(message);
}

void DispatchWindowMessage(const WindowMessage* message) {
  if (message->window == nullptr || message->window->procedure == nullptr) return;
  message->window->procedure(message->window, message->message, message->wParam,
                             message->lParam);
}

namespace {

// The frame scaled by the renderer (a GPU), through a streaming texture.
// `copied`: the counter once the frame is in the texture.
void PresentThroughRenderer(PlatformWindow* window, int clientWidth, int clientHeight,
                            const uint32_t* pixels, int width, int height, uint64_t* copied) {
  if (window->texture == nullptr || window->textureWidth != width ||
      window->textureHeight != height) {
    if (window->texture != nullptr) SDL_DestroyTexture(window->texture);
    // The alpha bytes of the frame are often 0: the texture is drawn
    // without blending so they never matter.
    window->texture = SDL_CreateTexture(window->renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, width, height);
    if (window->texture == nullptr) return;
    SDL_SetTextureBlendMode(window->texture, SDL_BLENDMODE_NONE);
    window->textureWidth = width;
    window->textureHeight = height;
  }
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(window->texture, nullptr, &locked, &pitch) != 0) return;
  // The frame is bottom-up; the texture is top-down.
  for (int row = 0; row < height; ++row) {
    std::memcpy(static_cast<unsigned char*>(locked) + static_cast<size_t>(row) * pitch,
                pixels + static_cast<size_t>(height - 1 - row) * width,
                static_cast<size_t>(width) * 4);
  }
  SDL_UnlockTexture(window->texture);
  *copied = ReadPerformanceCounter();
  SDL_Rect target{0, 0, clientWidth, clientHeight};
  SDL_RenderCopy(window->renderer, window->texture, nullptr, &target);
  SDL_RenderPresent(window->renderer);
}

// Words whose bytes are B, G, R and one more, as the frame's are.
bool IsXrgbSurface(const SDL_Surface* surface) {
  const SDL_PixelFormat* f = surface->format;
  return f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u &&
         f->Bmask == 0x000000FFu;
}

// The frame stretched by us into the window's own surface: no GPU, or one
// emulated on the CPU, which would cost far more for the same picture.
void PresentThroughSurface(PlatformWindow* window, const uint32_t* pixels, int width,
                           int height, uint64_t* copied) {
  SDL_Surface* surface = SDL_GetWindowSurface(window->window);
  if (surface == nullptr || !IsXrgbSurface(surface)) return;
  StretchPlan& plan = window->stretch;
  if (plan.frameWidth != width || plan.frameHeight != height || plan.targetWidth != surface->w ||
      plan.targetHeight != surface->h) {
    if (!PlanStretch(&plan, width, height, surface->w, surface->h)) return;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  StretchFrame(plan, pixels, surface->pixels, surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  *copied = ReadPerformanceCounter();
  SDL_UpdateWindowSurface(window->window);
}

}  // namespace

void PresentFrame(PlatformDrawContext* context, int clientWidth, int clientHeight,
                  const uint32_t* pixels, const BitmapInfo* bitmapInfo) {
  auto* window = reinterpret_cast<PlatformWindow*>(context);
  if (window == nullptr || pixels == nullptr || bitmapInfo == nullptr) return;
  int width = bitmapInfo->bmiHeader.biWidth;
  int height = bitmapInfo->bmiHeader.biHeight;
  if (width <= 0 || height <= 0) return;
  const uint64_t start = ReadPerformanceCounter();
  uint64_t copied = start;
  if (window->renderer != nullptr) {
    PresentThroughRenderer(window, clientWidth, clientHeight, pixels, width, height, &copied);
  } else {
    PresentThroughSurface(window, pixels, width, height, &copied);
  }
  CountPresentedFrame(window->renderer, start, copied, ReadPerformanceCounter());
}
