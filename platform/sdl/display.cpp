#include "platform/display.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/sdl/window_mode.h"

bool gPresentationWindowed = false;

bool PrepareDisplay(bool windowed, std::string* error) {
  gPresentationWindowed = windowed;
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  // Nothing to connect to: say so in one line, before any driver tries.
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("XDG_RUNTIME_DIR") &&
      !set("SDL_VIDEODRIVER")) {
    *error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("no display: ") + SDL_GetError();
    return false;
  }
  // Without X11 or Wayland SDL falls back to drivers that show nothing; the
  // show would run unseen until killed. Only an explicit SDL_VIDEODRIVER
  // may choose them.
  const char* driver = SDL_GetCurrentVideoDriver();
  bool invisible = driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
                   std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0;
  if (invisible && !set("SDL_VIDEODRIVER")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    *error = "no display (DISPLAY or WAYLAND_DISPLAY leads to none)";
    return false;
  }
  return true;
}
