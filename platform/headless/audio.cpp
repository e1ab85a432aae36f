// The virtual audio device: a looping ring whose position its driver moves.
#include "platform/audio.h"

#include <atomic>
#include <cstring>

#include "platform/headless/headless_audio.h"

struct AudioDevice {
  bool open;
  bool playing;
  const uint8_t* ring;
  uint32_t ringBytes;
  std::atomic<uint32_t> position;
  std::atomic<uint32_t> published;  // PublishAudioRing calls, released
};

namespace {
// One device at a time, as the player uses it; nothing is allocated.
AudioDevice gDevice;
std::atomic<bool> gAvailable{true};
// Guards the device between the player's threads and the driver.
std::atomic_flag gLock = ATOMIC_FLAG_INIT;

struct Locked {
  Locked() {
    while (gLock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Locked() { gLock.clear(std::memory_order_release); }
};
}  // namespace

AudioDevice* OpenAudioDevice() {
  if (!gAvailable.load(std::memory_order_relaxed)) return nullptr;
  Locked lock;
  if (gDevice.open) return nullptr;
  gDevice.open = true;
  gDevice.playing = false;
  gDevice.ring = nullptr;
  gDevice.ringBytes = 0;
  gDevice.position.store(0, std::memory_order_relaxed);
  return &gDevice;
}

void PrepareAudioRing(AudioDevice* device, uint8_t* ring, uint32_t bytes) {
  if (device == nullptr) return;
  Locked lock;
  device->ring = ring;
  device->ringBytes = ring == nullptr ? 0 : bytes;
}

bool StartAudioRing(AudioDevice* device) {
  if (device == nullptr) return false;
  Locked lock;
  if (!device->open || device->ring == nullptr || device->ringBytes == 0) return false;
  device->playing = true;
  return true;
}

uint32_t GetAudioPosition(AudioDevice* device) {
  if (device == nullptr) return 0;
  return device->position.load(std::memory_order_acquire);
}

void PublishAudioRing(AudioDevice* device) {
  if (device == nullptr) return;
  device->published.fetch_add(1, std::memory_order_release);
}

void ResetAudioDevice(AudioDevice* device) {
  if (device == nullptr) return;
  Locked lock;
  device->playing = false;
  device->position.store(0, std::memory_order_release);
}

void UnprepareAudioRing(AudioDevice* device) {
  if (device == nullptr) return;
  Locked lock;
  device->playing = false;
  device->ring = nullptr;
  device->ringBytes = 0;
}

void CloseAudioDevice(AudioDevice* device) {
  if (device == nullptr) return;
  Locked lock;
  device->open = false;
  device->playing = false;
  device->ring = nullptr;
  device->ringBytes = 0;
}

void HeadlessResetAudio() {
  Locked lock;
  gDevice.open = false;
  gDevice.playing = false;
  gDevice.ring = nullptr;
  gDevice.ringBytes = 0;
  gDevice.position.store(0, std::memory_order_relaxed);
  gAvailable.store(true, std::memory_order_relaxed);
}

void HeadlessSetAudioAvailable(bool available) {
  gAvailable.store(available, std::memory_order_relaxed);
}

bool HeadlessAudioDeviceOpen() {
  Locked lock;
  return gDevice.open;
}

bool HeadlessAudioPlaying() {
  Locked lock;
  return gDevice.playing;
}

uint32_t HeadlessAdvanceAudio(uint32_t bytes, void* destination) {
  Locked lock;
  if (!gDevice.playing) return 0;
  // Acquired: every sample written before the last PublishAudioRing is
  // visible to the copy below.
  (void)gDevice.published.load(std::memory_order_acquire);
  uint32_t position = gDevice.position.load(std::memory_order_relaxed);
  auto* out = static_cast<uint8_t*>(destination);
  for (uint32_t done = 0; done < bytes;) {
    uint32_t at = static_cast<uint32_t>((uint64_t{position} + done) % gDevice.ringBytes);
    uint32_t n = gDevice.ringBytes - at;
    if (n > bytes - done) n = bytes - done;
    if (out != nullptr) std::memcpy(out + done, gDevice.ring + at, n);
    done += n;
  }
  // Released after the copy: a block the position has passed is free to be
  // rendered again.
  gDevice.position.store(position + bytes, std::memory_order_release);
  return bytes;
}

uint32_t HeadlessAudioPosition() { return gDevice.position.load(std::memory_order_acquire); }
