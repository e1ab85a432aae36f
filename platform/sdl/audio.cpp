// The audio output through SDL2: the callback copies from the player's
// looping ring at a cursor and counts the bytes it handed out.
#include "platform/audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/display.h"
#include "platform/sdl/audio_calls.h"

struct AudioDevice {
  const SdlAudioCalls* sdl;         // while open
  SDL_AudioDeviceID id;
  const uint8_t* ring;
  uint32_t ringBytes;
  uint32_t bufferBytes;             // SDL's own buffer, still to be heard
  std::atomic<uint64_t> handedOut;  // bytes given to SDL since the start
  std::atomic<uint32_t> published;  // PublishAudioRing calls, released
};

namespace {
// One device at a time, as the player uses it; nothing is allocated.
AudioDevice gDevice;

// Runs on SDL's audio thread: never blocks, never allocates.
void SDLCALL FillAudio(void* user, Uint8* stream, int length) {
  auto* device = static_cast<AudioDevice*>(user);
  const uint8_t* ring = device->ring;
  uint32_t ringBytes = device->ringBytes;
  if (ring == nullptr || ringBytes == 0 || length <= 0) {
    if (length > 0) std::memset(stream, 0, static_cast<size_t>(length));
    return;
  }
  // Acquired: every sample the render thread wrote before its last
  // PublishAudioRing is visible to the copy below.
  (void)device->published.load(std::memory_order_acquire);
  uint64_t cursor = device->handedOut.load(std::memory_order_relaxed);
  uint32_t bytes = static_cast<uint32_t>(length);
  for (uint32_t done = 0; done < bytes;) {
    uint32_t at = static_cast<uint32_t>((cursor + done) % ringBytes);
    uint32_t n = ringBytes - at;
    if (n > bytes - done) n = bytes - done;
    std::memcpy(stream + done, ring + at, n);
    done += n;
  }
  device->handedOut.store(cursor + bytes, std::memory_order_release);
}
}  // namespace

namespace {
const char* gMissingAudioNote = nullptr;

// ALSA's error handler type; ours says nothing.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void NoteMissingDevice() {
  if (gMissingAudioNote == nullptr) return;
  std::fprintf(stderr, "%s\n", gMissingAudioNote);
  gMissingAudioNote = nullptr;  // once
}
}  // namespace

void SetMissingAudioNote(const char* note) { gMissingAudioNote = note; }

void QuietSoundSystemMessages() {
  // SDL loads libasound itself; the same library, loaded here, takes a
  // handler that keeps its complaints about a missing card off stderr.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (alsa == nullptr) alsa = dlopen("libasound.so.2", RTLD_NOW);
  if (alsa == nullptr) return;
  using SetHandler = int (*)(AlsaErrorHandler);
  auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set != nullptr) set(IgnoreAlsaError);
  // Kept loaded: the handler must outlive every use of the library.
}

AudioDevice* OpenAudioDevice() {
  if (gDevice.id != 0) return nullptr;
  QuietSoundSystemMessages();
  const SdlAudioCalls* sdl = FindSdlAudioCalls();
  if (sdl == nullptr || sdl->initSubSystem(SDL_INIT_AUDIO) != 0) {
    NoteMissingDevice();
    return nullptr;
  }
  SDL_AudioSpec desired{};
  desired.freq = 48000;
  desired.format = AUDIO_S16LSB;
  desired.channels = 2;
  desired.samples = 1024;
  desired.callback = FillAudio;
  desired.userdata = &gDevice;
  SDL_AudioSpec obtained{};
  gDevice.ring = nullptr;
  gDevice.ringBytes = 0;
  gDevice.handedOut.store(0, std::memory_order_relaxed);
  // No format changes allowed: SDL converts to whatever the card wants.
  SDL_AudioDeviceID id = sdl->openAudioDevice(nullptr, 0, &desired, &obtained, 0);
  if (id == 0) {
    sdl->quitSubSystem(SDL_INIT_AUDIO);
    NoteMissingDevice();
    return nullptr;
  }
  gDevice.sdl = sdl;
  gDevice.id = id;
  gDevice.bufferBytes = obtained.size;
  return &gDevice;
}

void PrepareAudioRing(AudioDevice* device, uint8_t* ring, uint32_t bytes) {
  if (device == nullptr) return;
  device->sdl->lockAudioDevice(device->id);
  device->ring = ring;
  device->ringBytes = ring == nullptr ? 0 : bytes;
  device->sdl->unlockAudioDevice(device->id);
}

void PublishAudioRing(AudioDevice* device) {
  if (device == nullptr) return;
  device->published.fetch_add(1, std::memory_order_release);
}

bool StartAudioRing(AudioDevice* device) {
  if (device == nullptr || device->ring == nullptr) return false;
  device->sdl->pauseAudioDevice(device->id, 0);
  return true;
}

uint32_t GetAudioPosition(AudioDevice* device) {
  if (device == nullptr) return 0;
  // What SDL holds in its buffer has not been heard yet.
  uint64_t handed = device->handedOut.load(std::memory_order_acquire);
  return handed > device->bufferBytes ? static_cast<uint32_t>(handed - device->bufferBytes) : 0;
}

void ResetAudioDevice(AudioDevice* device) {
  if (device == nullptr) return;
  // Pausing takes the device's lock, so no callback runs after it returns.
  device->sdl->pauseAudioDevice(device->id, 1);
  device->handedOut.store(0, std::memory_order_relaxed);
}

void UnprepareAudioRing(AudioDevice* device) {
  if (device == nullptr) return;
  device->sdl->lockAudioDevice(device->id);
  device->ring = nullptr;
  device->ringBytes = 0;
  device->sdl->unlockAudioDevice(device->id);
}

void CloseAudioDevice(AudioDevice* device) {
  if (device == nullptr) return;
  device->sdl->closeAudioDevice(device->id);
  device->id = 0;
  device->sdl->quitSubSystem(SDL_INIT_AUDIO);
}
