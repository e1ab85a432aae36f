// What the installed library needs of a backend beyond the POSIX parts:
// the SDL2 audio device of the platform layer, with SDL2 loaded (dlopen)
// when a host operation first opens a device, and allocations that always
// go to the system. A program that only decodes (mgm.h) needs no SDL2,
// neither to link nor to run; one that plays needs libSDL2-2.0.so.0 at run
// time only.
#include <SDL.h>
#include <dlfcn.h>

#include "platform/posix/allocation_gate.h"

bool AllocationAllowed(AllocationKind) { return true; }

namespace mgm_sdl {
int InitSubSystem(Uint32 flags);
void QuitSubSystem(Uint32 flags);
SDL_AudioDeviceID OpenAudioDevice(const char* device, int capture, const SDL_AudioSpec* desired,
                                  SDL_AudioSpec* obtained, int changes);
void PauseAudioDevice(SDL_AudioDeviceID device, int pause);
void CloseAudioDevice(SDL_AudioDeviceID device);
void LockAudioDevice(SDL_AudioDeviceID device);
void UnlockAudioDevice(SDL_AudioDeviceID device);
}  // namespace mgm_sdl

#define SDL_InitSubSystem mgm_sdl::InitSubSystem
#define SDL_QuitSubSystem mgm_sdl::QuitSubSystem
#define SDL_OpenAudioDevice mgm_sdl::OpenAudioDevice
#define SDL_PauseAudioDevice mgm_sdl::PauseAudioDevice
#define SDL_CloseAudioDevice mgm_sdl::CloseAudioDevice
#define SDL_LockAudioDevice mgm_sdl::LockAudioDevice
#define SDL_UnlockAudioDevice mgm_sdl::UnlockAudioDevice
#include "platform/sdl/audio.cpp"

namespace mgm_sdl {
namespace {

struct Functions {
  bool loaded;
  int (*init)(Uint32);
  void (*quit)(Uint32);
  SDL_AudioDeviceID (*open)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
  void (*pause)(SDL_AudioDeviceID, int);
  void (*close)(SDL_AudioDeviceID);
  void (*lock)(SDL_AudioDeviceID);
  void (*unlock)(SDL_AudioDeviceID);
};

template <typename T>
bool Find(void* library, const char* name, T* function) {
  *function = reinterpret_cast<T>(dlsym(library, name));
  return *function != nullptr;
}

// Loaded once, on the first InitSubSystem (StartMusic, under the host
// operations' lock); every later call finds the device functions there.
Functions Load() {
  Functions f{};
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return f;
  f.loaded = Find(library, "SDL_InitSubSystem", &f.init) && Find(library, "SDL_QuitSubSystem", &f.quit) &&
             Find(library, "SDL_OpenAudioDevice", &f.open) && Find(library, "SDL_PauseAudioDevice", &f.pause) &&
             Find(library, "SDL_CloseAudioDevice", &f.close) && Find(library, "SDL_LockAudioDevice", &f.lock) &&
             Find(library, "SDL_UnlockAudioDevice", &f.unlock);
  return f;
}

const Functions& Sdl() {
  static const Functions functions = Load();
  return functions;
}

}  // namespace

int InitSubSystem(Uint32 flags) { return Sdl().loaded ? Sdl().init(flags) : -1; }
void QuitSubSystem(Uint32 flags) {
  if (Sdl().loaded) Sdl().quit(flags);
}
SDL_AudioDeviceID OpenAudioDevice(const char* device, int capture, const SDL_AudioSpec* desired,
                                  SDL_AudioSpec* obtained, int changes) {
  return Sdl().loaded ? Sdl().open(device, capture, desired, obtained, changes) : 0;
}
void PauseAudioDevice(SDL_AudioDeviceID device, int pause) {
  if (Sdl().loaded) Sdl().pause(device, pause);
}
void CloseAudioDevice(SDL_AudioDeviceID device) {
  if (Sdl().loaded) Sdl().close(device);
}
void LockAudioDevice(SDL_AudioDeviceID device) {
  if (Sdl().loaded) Sdl().lock(device);
}
void UnlockAudioDevice(SDL_AudioDeviceID device) {
  if (Sdl().loaded) Sdl().unlock(device);
}

}  // namespace mgm_sdl
