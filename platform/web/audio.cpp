// The audio output through WebAudio: an AudioWorklet plays copies of the
// ring's bytes, sent ahead of what it has played (platform/web/glue.js); the
// play position is the count of frames it reported as played.
#include "platform/audio.h"

#include <emscripten/emscripten.h>

#include "platform/web/web_state.h"

struct AudioDevice {
  bool open;
};

namespace {
// One device at a time, as the player uses it; nothing is allocated.
AudioDevice gDevice;
}  // namespace

// The page makes the AudioContext on a user gesture (MG.prepareAudio); the
// device opens only when that worked.
EM_JS(int, mg_audio_ready, (), { return MG.audio.ready ? 1 : 0; });
EM_JS(void, mg_audio_prepare, (uint8_t* ring, uint32_t bytes), {
  const a = MG.audio;
  a.ring = ring;
  a.ringBytes = bytes;
});
EM_JS(int, mg_audio_start, (), {
  const a = MG.audio;
  if (!a.ready || !a.ringBytes) return 0;
  a.gen++;
  a.node.port.postMessage({ reset: a.gen });
  a.sent = 0;
  a.played = 0;
  // The player rendered the whole ring before starting it.
  a.fresh = a.ringBytes;
  a.polled = -1;
  a.playing = true;
  MG.feedAudio();
  return 1;
});
EM_JS(uint32_t, mg_audio_position, (), { return MG.pollAudio() >>> 0; });
EM_JS(void, mg_audio_stop, (), {
  const a = MG.audio;
  a.playing = false;
  a.gen++;
  a.played = 0;
  a.sent = 0;
  if (a.node) a.node.port.postMessage({ reset: a.gen });
});
EM_JS(void, mg_audio_unprepare, (), {
  MG.audio.playing = false;
  MG.audio.ring = 0;
  MG.audio.ringBytes = 0;
});

AudioDevice* OpenAudioDevice() {
  // The test mode captures frames alone, as the capture tool does.
  if (WebTestMode() || gDevice.open || !mg_audio_ready()) return nullptr;
  gDevice.open = true;
  return &gDevice;
}

void PrepareAudioRing(AudioDevice* device, uint8_t* ring, uint32_t bytes) {
  if (device == nullptr) return;
  mg_audio_prepare(ring, ring == nullptr ? 0 : bytes);
}

bool StartAudioRing(AudioDevice* device) {
  if (device == nullptr) return false;
  return mg_audio_start() != 0;
}

uint32_t GetAudioPosition(AudioDevice* device) {
  if (device == nullptr) return 0;
  return mg_audio_position();
}

// One thread of memory: the page copies from the ring only between the
// render fiber's turns, so every sample written is already visible.
void PublishAudioRing(AudioDevice*) {}

void ResetAudioDevice(AudioDevice* device) {
  if (device == nullptr) return;
  mg_audio_stop();
}

void UnprepareAudioRing(AudioDevice* device) {
  if (device == nullptr) return;
  mg_audio_unprepare();
}

void CloseAudioDevice(AudioDevice* device) {
  if (device == nullptr) return;
  mg_audio_unprepare();
  device->open = false;
}
