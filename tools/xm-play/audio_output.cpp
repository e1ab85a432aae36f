#include "tools/xm-play/audio_output.h"

#include <cstdio>
#include <cstring>

#include "platform/display.h"
#include "tools/xm-play/playlist_song.h"

namespace {

// 32768 x 10^((level - 25) / 10), rounded; level 0 is 1, not silence.
constexpr uint16_t kVolumeTable[26] = {
    1,    130,  164,  207,  260,  328,   413,   519,   654,   823,   1036,  1305,  1642,
    2068, 2603, 3277, 4125, 5193, 6538, 8231, 10362, 13045, 16423, 20675, 26029, 32768,
};

void FillAudio(void* user, Uint8* stream, int bytes) {
  auto* p = static_cast<Playback*>(user);
  auto* out = reinterpret_cast<int16_t*>(stream);
  const size_t frames = static_cast<size_t>(bytes) / 4;
  size_t n = 0;
  if (p->song != nullptr && !p->paused.load(std::memory_order_relaxed) && p->callbacksAfterEnd.load() < 0) {
    n = mgm_render_s16(p->song, out, frames);
    if (n < frames) p->callbacksAfterEnd.store(0);
    const uint32_t level = p->level.load(std::memory_order_relaxed);
    if (level != 32768) {
      for (size_t i = 0; i < 2 * n; ++i) {
        const int32_t v = out[i];
        const int32_t m = static_cast<int32_t>((static_cast<uint32_t>(v < 0 ? -v : v) * level) >> 15);
        out[i] = static_cast<int16_t>(v < 0 ? -m : m);
      }
    }
  } else if (p->callbacksAfterEnd.load() >= 0) {
    p->callbacksAfterEnd.fetch_add(1);
  }
  std::memset(out + 2 * n, 0, (frames - n) * 4);
}

}  // namespace

uint32_t OutputLevel(long volume) { return kVolumeTable[volume < 0 ? 0 : volume > 25 ? 25 : volume]; }

SDL_AudioDeviceID OpenPlaybackDevice(Playback* playback) {
  // One line of ours when no device opens, not the sound system's own.
  QuietSoundSystemMessages();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "xm-play: no audio device could be opened: %s\n", SDL_GetError());
    return 0;
  }
  SDL_AudioSpec want{};
  want.freq = kPlayRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = FillAudio;
  want.userdata = playback;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device == 0) {
    std::fprintf(stderr, "xm-play: no audio device could be opened: %s\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  return device;
}

void ClosePlaybackDevice(SDL_AudioDeviceID device) {
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SwapPlaybackSong(SDL_AudioDeviceID device, Playback* playback, mgm_song* song) {
  AudioLock lock(device);
  playback->song = song;
  playback->callbacksAfterEnd.store(-1);
}

bool PlaybackFinished(const Playback& playback) { return playback.callbacksAfterEnd.load() >= 3; }

mgm_state ReadPlaybackState(SDL_AudioDeviceID device, const Playback& playback) {
  mgm_state state{};
  AudioLock lock(device);
  mgm_get_state(playback.song, &state);
  return state;
}
