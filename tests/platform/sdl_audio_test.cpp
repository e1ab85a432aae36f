// The SDL audio device, through SDL's disk driver: the bytes written to the
// file are the ring's, in ring order, and the position counts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/thread.h"

namespace {

TEST(SdlAudio, CallbackCopiesTheLoopingRing) {
  std::string path = std::string(MG_BINARY_DIR) + "/sdl_audio_test.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  std::vector<uint8_t> ring(65536);
  for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<uint8_t>(i * 7 + i / 4096);
  AudioDevice* device = OpenAudioDevice();
  ASSERT_NE(device, nullptr) << "the disk driver should always open";
  PrepareAudioRing(device, ring.data(), static_cast<uint32_t>(ring.size()));
  EXPECT_EQ(GetAudioPosition(device), 0u);
  ASSERT_TRUE(StartAudioRing(device));
  uint32_t position = 0;
  for (int i = 0; i < 400 && position < 8192; ++i) {
    SleepThread(5);
    position = GetAudioPosition(device);
  }
  EXPECT_GE(position, 8192u);
  ResetAudioDevice(device);
  UnprepareAudioRing(device);
  CloseAudioDevice(device);

  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> written(200000);
  size_t n = std::fread(written.data(), 1, written.size(), file);
  std::fclose(file);
  std::remove(path.c_str());
  // Before the ring started, the paused device got silence in whole buffers.
  size_t start = 0;
  while (start + 4096 <= n) {
    bool silent = true;
    for (size_t i = start; i < start + 4096 && silent; ++i) silent = written[i] == 0;
    if (!silent) break;
    start += 4096;
  }
  ASSERT_GE(n - start, 8192u);
  // After the reset the paused device may write silence again before it is
  // closed: only the bytes it reported as played are the ring's.
  size_t end = start + std::min(n - start, static_cast<size_t>(position));
  for (size_t i = start; i < end; ++i) {
    ASSERT_EQ(written[i], ring[(i - start) % ring.size()]) << "byte " << i;
  }
}

}  // namespace
