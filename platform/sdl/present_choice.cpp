/*
 * Tries the ways of showing frames in turn and settles on the first that works. With nothing
 * forced, that is an accelerated renderer if a render node exists and the renderer does not run on
 * the CPU, then the window surface, then whatever renderer SDL can create. Success with a null
 * renderer means the surface was chosen.
 */
#include "platform/sdl/present_choice.h"

#include <glob.h>

#include <cstring>
#include <initializer_list>

namespace {

bool HasRenderNode() {
  glob_t found{};
  const bool any = glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

// True for SDL's software renderer and for OpenGL implemented on the CPU.
bool RendererRunsOnCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  // A renderer that cannot be queried counts as CPU, which sends the caller on to the surface.
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
  // The six-character prefix also matches "opengles2"; renderers with other names are accepted
  // without a look at the driver.
  if (info.name == nullptr || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (name == nullptr) return false;
  for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "Software"}) {
    if (std::strstr(name, cpu) != nullptr) return true;
  }
  return false;
}

bool UseWindowSurface(SDL_Window* window) {
  // The window's own framebuffer (X11 shared memory), not a texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SDL reads the hint when it creates the surface, so it has to be set before this call.
  return SDL_GetWindowSurface(window) != nullptr;
}

SDL_Renderer* CreateAnyRenderer(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  return renderer;
}

bool Forced(const char* mode) {
  const char* value = SDL_getenv("MG_PRESENT");
  return value != nullptr && std::strcmp(value, mode) == 0;
}

}  // namespace

bool ChooseRendererOrSurface(SDL_Window* window, SDL_Renderer** renderer) {
  *renderer = nullptr;
  // This mode accepts a CPU renderer too and never falls back to the surface.
  if (Forced("renderer")) {
    *renderer = CreateAnyRenderer(window);
    return *renderer != nullptr;
  }
  // Forcing "surface" skips only this attempt; if the surface fails, a renderer is still tried at
  // the end.
  if (!Forced("surface") && (HasRenderNode() || Forced("probe"))) {
    SDL_Renderer* gpu = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (gpu != nullptr && !RendererRunsOnCpu(gpu)) {
      *renderer = gpu;
      return true;
    }
    // SDL does not allow a window surface alongside a renderer, so the rejected one goes first.
    if (gpu != nullptr) SDL_DestroyRenderer(gpu);
  }
  if (UseWindowSurface(window)) return true;
  *renderer = CreateAnyRenderer(window);
  return *renderer != nullptr;
}

const char* RendererName(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return "renderer";
  return info.name;
}
