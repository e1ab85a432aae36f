// How frames reach the window: SDL's accelerated renderer where a GPU
// scales them, our own stretch into the window surface where there is none
// (no DRM render node, or an OpenGL that runs on the CPU: llvmpipe,
// softpipe, swrast), since emulating the GPU costs far more than the stretch.
// MG_PRESENT=surface or MG_PRESENT=renderer forces one path; MG_PRESENT=probe
// runs the GPU check even without a render node.
#pragma once
#include <SDL.h>

// Sets *renderer (null for the window surface); false when neither works.
bool ChooseRendererOrSurface(SDL_Window* window, SDL_Renderer** renderer);
// The renderer's driver name ("opengl", "software", ...).
const char* RendererName(SDL_Renderer* renderer);
