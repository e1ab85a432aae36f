// The SDL calls the audio device makes (audio.cpp), as one table: SDL's own
// functions where the program links SDL2 (audio_calls.cpp), or the same
// functions found in libSDL2 at run time by the player library's backend
// (platform/sdl-dlopen/).
#pragma once
#include <SDL.h>

struct SdlAudioCalls {
  int(SDLCALL* initSubSystem)(Uint32 flags);
  void(SDLCALL* quitSubSystem)(Uint32 flags);
  SDL_AudioDeviceID(SDLCALL* openAudioDevice)(const char* device, int isCapture,
                                              const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                              int allowedChanges);
  void(SDLCALL* pauseAudioDevice)(SDL_AudioDeviceID device, int pauseOn);
  void(SDLCALL* closeAudioDevice)(SDL_AudioDeviceID device);
  void(SDLCALL* lockAudioDevice)(SDL_AudioDeviceID device);
  void(SDLCALL* unlockAudioDevice)(SDL_AudioDeviceID device);
};

// The table, or null when SDL cannot be had (then no device opens). Safe
// from any thread; the first call may load SDL.
const SdlAudioCalls* FindSdlAudioCalls();
