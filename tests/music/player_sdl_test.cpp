// The player on the SDL device through SDL's disk driver: what the device
// was given is the song as RenderBlock renders it offline, to the last frame
// of a play-once song, followed by silence.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "music/player.h"
#include "music/player_state.h"
#include "tests/support/module_builder.h"
#include "tests/support/player_pump.h"

using namespace mgm;

namespace {

std::vector<uint8_t> ShortSong() {
  std::vector<int32_t> wave(50);
  for (int i = 0; i < 50; ++i) wave[i] = (i * 11) % 160 - 80;
  XmInstrument in;
  in.samples = {Sample8(wave, 1, 0, 50)};
  XmModule m;
  m.channels = 2;
  m.tempo = 3;
  m.orders = {0};
  // 24 rows x 3 ticks x 960 frames: 1.44 s.
  m.patterns = {XmPattern{.rows = 24,
                          .events = {{0, 0, {49, 1}}, {8, 1, {56, 1}}, {16, 0, {61, 1}}}}};
  m.instruments = {in};
  return BuildXm(m);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return bytes;
}

// While the device is still paused (the song loading and the ring being
// filled), SDL hands silence to its driver in whole buffers of one block.
void StripLeadingSilence(std::vector<uint8_t>* bytes) {
  size_t start = 0;
  while (start + kBlockBytes <= bytes->size()) {
    bool silent = true;
    for (size_t i = start; i < start + kBlockBytes && silent; ++i) silent = (*bytes)[i] == 0;
    if (!silent) break;
    start += kBlockBytes;
  }
  bytes->erase(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(start));
}

TEST(PlayerOnSdl, DeviceGetsTheWholeSongThenStops) {
  const std::string path = std::string(MG_BINARY_DIR) + "/player_sdl_test.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  const std::vector<uint8_t> image = ShortSong();
  const uint32_t musicFrames = 24 * 3 * 960;

  ASSERT_NE(StartMusic(image.data(), static_cast<uint32_t>(image.size()),
                       MUSIC_FROM_MEMORY | MUSIC_PLAY_ONCE),
            0);
  // SDL's disk driver plays in real time: 1.4 s, or longer on a busy machine.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (gPlayer.song.load() != nullptr && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(gPlayer.song.load(), nullptr) << "the song should have ended by itself";
  StopMusic();

  // The same song offline.
  ASSERT_TRUE(LoadPlayerSong(image.data(), static_cast<uint32_t>(image.size()),
                        MUSIC_FROM_MEMORY | MUSIC_PLAY_ONCE));
  std::vector<uint8_t> offline;
  while (!gPlayer.songEnded.load()) {
    const int32_t block = gPlayer.writeBlock.load();
    RenderBlock(gPlayer);
    const auto* bytes = reinterpret_cast<const uint8_t*>(gPlayer.ring + block * kBlockFrames * 2);
    uint32_t frames = gPlayer.songEnded.load() ? gPlayer.endBlockFrames : kBlockFrames;
    offline.insert(offline.end(), bytes, bytes + 4 * frames);
  }
  StopMusic();
  ASSERT_EQ(offline.size(), 4u * musicFrames);

  std::vector<uint8_t> played = ReadFile(path);
  std::remove(path.c_str());
  StripLeadingSilence(&played);
  ASSERT_GE(played.size(), offline.size()) << "the end of the song was cut";
  EXPECT_LE(played.size(), offline.size() + 4 * 3 * kBlockFrames) << "stopped late";
  for (size_t i = 0; i < offline.size(); ++i) ASSERT_EQ(played[i], offline[i]) << "byte " << i;
  for (size_t i = offline.size(); i < played.size(); ++i) ASSERT_EQ(played[i], 0) << "byte " << i;
}

}  // namespace
