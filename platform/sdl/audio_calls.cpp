// The audio device's SDL calls in a program linked with SDL2: SDL itself.
#include "platform/sdl/audio_calls.h"

const SdlAudioCalls* FindSdlAudioCalls() {
  static constexpr SdlAudioCalls kLinked{SDL_InitSubSystem,  SDL_QuitSubSystem,     SDL_OpenAudioDevice,
                                         SDL_PauseAudioDevice, SDL_CloseAudioDevice, SDL_LockAudioDevice,
                                         SDL_UnlockAudioDevice};
  return &kLinked;
}
