// The audio device's SDL calls in the player library, which does not link
// SDL2: libSDL2-2.0.so.0 is loaded (dlopen) when a host operation first
// opens a device, so a program that only decodes (mgm.h) needs no SDL2,
// neither to link nor to run; one that plays needs it at run time only.
#include <dlfcn.h>

#include "platform/sdl/audio_calls.h"

namespace {

template <typename Function>
bool Find(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

// Every function or none. The library stays loaded for the process.
bool Load(SdlAudioCalls* calls) {
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  return Find(library, "SDL_InitSubSystem", &calls->initSubSystem) &&
         Find(library, "SDL_QuitSubSystem", &calls->quitSubSystem) &&
         Find(library, "SDL_OpenAudioDevice", &calls->openAudioDevice) &&
         Find(library, "SDL_PauseAudioDevice", &calls->pauseAudioDevice) &&
         Find(library, "SDL_CloseAudioDevice", &calls->closeAudioDevice) &&
         Find(library, "SDL_LockAudioDevice", &calls->lockAudioDevice) &&
         Find(library, "SDL_UnlockAudioDevice", &calls->unlockAudioDevice);
}

}  // namespace

const SdlAudioCalls* FindSdlAudioCalls() {
  // Looked up once, on the first device opened (StartMusic, under the host
  // operations' lock); a static's initialisation is thread-safe besides.
  static SdlAudioCalls calls{};
  static const bool loaded = Load(&calls);
  return loaded ? &calls : nullptr;
}
