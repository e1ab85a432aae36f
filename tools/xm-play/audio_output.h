// xm-play's sound: the song decodes through mgm.h inside SDL's audio
// callback, which holds SDL's device lock while it runs; the main thread
// touches the song only under that lock (AudioLock).
#pragma once
#include <SDL.h>
#include <mgm.h>

#include <atomic>
#include <cstdint>

// What the audio callback and the main thread share.
struct Playback {
  mgm_song* song = nullptr;
  std::atomic<uint32_t> level{32768};
  std::atomic<bool> paused{false};
  // Callbacks since the song's end: the device has played out what it held
  // after a few more.
  std::atomic<int> callbacksAfterEnd{-1};
};

// The output level of a volume 0 ... 25 (2 dB steps, 25 unity), in 1/32768.
uint32_t OutputLevel(long volume);

// Opens the default device at 48000 Hz playing `playback`, paused; 0 with a
// message printed when none opens (the audio subsystem is then shut).
SDL_AudioDeviceID OpenPlaybackDevice(Playback* playback);
void ClosePlaybackDevice(SDL_AudioDeviceID device);

// Hands the callback another song (or none) and starts it afresh.
void SwapPlaybackSong(SDL_AudioDeviceID device, Playback* playback, mgm_song* song);
// Whether the device has played out the song's end.
bool PlaybackFinished(const Playback& playback);

// Holds the device's lock for a scope: the callback is not running.
struct AudioLock {
  explicit AudioLock(SDL_AudioDeviceID d) : device(d) { SDL_LockAudioDevice(device); }
  ~AudioLock() { SDL_UnlockAudioDevice(device); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;
  SDL_AudioDeviceID device;
};

// The playing song's state, read under the lock.
mgm_state ReadPlaybackState(SDL_AudioDeviceID device, const Playback& playback);
