// The waveOut backend on its own: plays one looping 65536-byte ring that
// holds a known signal (a rising ramp on the left, a falling one on the
// right, one period per ring) for the given number of
// seconds and prints the device position about once per second, with the
// milliseconds since the start read from the performance counter (a busy
// machine oversleeps).
//   audio-ring.exe SECONDS
// Exit code 0 when the device opened and played, 2 when none opened.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/audio.h"
#include "platform/clock.h"

namespace {
constexpr uint32_t kRingBytes = 65536;
alignas(16) uint8_t gRing[kRingBytes];
}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 3;
  // 16384 frames: left counts up by 4 per frame, right counts down by 4.
  for (uint32_t frame = 0; frame < kRingBytes / 4; ++frame) {
    auto left = static_cast<int16_t>(static_cast<uint16_t>(frame * 4));
    auto right = static_cast<int16_t>(static_cast<uint16_t>(0xFFFFu - frame * 4));
    std::memcpy(gRing + frame * 4, &left, 2);
    std::memcpy(gRing + frame * 4 + 2, &right, 2);
  }
  AudioDevice* device = OpenAudioDevice();
  if (device == nullptr) {
    std::printf("no audio device\n");
    return 2;
  }
  PrepareAudioRing(device, gRing, kRingBytes);
  if (!StartAudioRing(device)) {
    std::printf("waveOutWrite failed\n");
    return 1;
  }
  const uint64_t start = ReadPerformanceCounter();
  const uint64_t frequency = ReadPerformanceFrequency();
  for (int s = 1; s <= seconds; ++s) {
    SleepMilliseconds(1000);
    const uint32_t position = GetAudioPosition(device);
    const auto ms = static_cast<uint32_t>((ReadPerformanceCounter() - start) * 1000 / frequency);
    std::printf("position after %d s: %u bytes at %u ms\n", s, position, ms);
    std::fflush(stdout);
  }
  ResetAudioDevice(device);
  UnprepareAudioRing(device);
  CloseAudioDevice(device);
  return 0;
}
