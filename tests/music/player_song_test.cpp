// The player with real songs: built modules, the headless device, the
// render thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "music/player.h"
#include "music/player_state.h"
#include "music/song.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_audio.h"
#include "tests/support/module_builder.h"
#include "tests/support/player_pump.h"

using namespace mgm;

namespace {

using Clock = std::chrono::steady_clock;

// A looping square of 32 samples at +-100: one cycle per 32 samples.
XmInstrument SquareInstrument() {
  std::vector<int32_t> values(32);
  for (int i = 0; i < 32; ++i) values[i] = i < 16 ? 100 : -100;
  XmInstrument in;
  in.samples = {Sample8(values, 1, 0, 32)};
  return in;
}

// One pattern of `rows` rows; a C-4 on row 0 of channel 0, sounding on.
XmModule HeldNoteSong(uint16_t rows, uint16_t tempo, uint16_t bpm) {
  XmModule m;
  m.title = "held note";
  m.channels = 2;
  m.tempo = tempo;
  m.bpm = bpm;
  m.orders = {0};
  m.patterns = {XmPattern{.rows = rows, .events = {{0, 0, {49, 1}}}}};
  m.instruments = {SquareInstrument()};
  return m;
}

class PlayerSongTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StopMusic();
    HeadlessReset();
    HeadlessResetAudio();
    gPlayer.outputVolume = 32768;
  }
  void TearDown() override {
    StopMusic();
    HeadlessResetAudio();
  }
  int Start(const std::vector<uint8_t>& image, uint32_t flags = 0) {
    return StartMusic(image.data(), static_cast<uint32_t>(image.size()), MUSIC_FROM_MEMORY | flags);
  }
  // Plays one block on the device and waits until the render thread has
  // refilled the ring behind it (or has stopped). False when it has not
  // after 30 s (a safety net for a hang: a slow machine only waits longer).
  bool PlayBlock(int16_t* heard) {
    if (HeadlessAdvanceAudio(kBlockBytes, heard) == 0) return true;
    const int32_t playBlock = static_cast<int32_t>((HeadlessAudioPosition() / kBlockBytes) % 16);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (gPlayer.writeBlock.load() != playBlock && HeadlessAudioDeviceOpen()) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  static void ExpectStopped() {
    EXPECT_EQ(gPlayer.thread.load(), nullptr);
    EXPECT_EQ(gPlayer.waveOut.load(), nullptr);
    EXPECT_EQ(gPlayer.song.load(), nullptr);
    EXPECT_FALSE(HeadlessAudioDeviceOpen());
    EXPECT_STREQ(GetMusicTitle(), "");
    EXPECT_EQ(GetMusicTime(), 0u);
    EXPECT_EQ(GetMusicPosition(), 0u);
    EXPECT_EQ(GetMusicLevels(), 0u);
  }
};

TEST_F(PlayerSongTest, TimeCountsWholeMillisecondsPerRun) {
  struct Case {
    uint16_t bpm;
    uint32_t timeMs;  // after one block
  };
  const Case cases[] = {
      {117, 21},   // 1025-frame ticks: one run of 1024
      {234, 20},   // 512-frame ticks: two runs of 10
      {255, 19},   // 470 + 470 + 84 frames: 9 + 9 + 1
      {2553, 17},  // played at 1000 BPM: 8 runs of 120 frames, 2 ms each, + 64 frames
  };
  for (const Case& c : cases) {
    auto image = BuildXm(HeldNoteSong(64, 6, c.bpm));
    ASSERT_TRUE(LoadPlayerSong(image.data(), static_cast<uint32_t>(image.size()), MUSIC_FROM_MEMORY));
    RenderBlock(gPlayer);
    EXPECT_EQ(GetMusicTime(), c.timeMs) << "BPM " << c.bpm;
    StopMusic();
  }
}

// At 234 BPM a tick is 512 frames: every block is two runs of 10 ms.
TEST_F(PlayerSongTest, StartPlaysWithFullRingAndRunningThread) {
  auto image = BuildXm(HeldNoteSong(64, 6, 234));
  ASSERT_NE(Start(image), 0);
  EXPECT_NE(gPlayer.thread.load(), nullptr);
  EXPECT_TRUE(HeadlessAudioPlaying());
  EXPECT_STREQ(GetMusicTitle(), "held note");
  EXPECT_EQ(gPlayer.writeBlock.load(), 0);
  EXPECT_EQ(GetMusicTime(), 16u * 20) << "sixteen blocks rendered before output";
  // The ring holds the note (frame 0 is silent: the ramp starts at 0).
  int sounding = 0;
  for (int16_t s : gPlayer.ring) sounding += s != 0;
  EXPECT_GT(sounding, 32000);
}

TEST_F(PlayerSongTest, RejectedModuleOrMissingDeviceLeavesNothingOpen) {
  auto good = BuildXm(HeldNoteSong(64, 6, 125));
  XmModule bad = HeldNoteSong(64, 6, 125);
  bad.numPatternsField = 0;
  auto rejected = BuildXm(bad);

  EXPECT_EQ(Start(rejected), 0);
  ExpectStopped();

  HeadlessSetAudioAvailable(false);
  EXPECT_EQ(Start(good), 0);
  ExpectStopped();
}

TEST_F(PlayerSongTest, RestartStopsEverythingAndKeepsTheVolume) {
  auto image = BuildXm(HeldNoteSong(64, 6, 234));
  ASSERT_NE(Start(image), 0);
  SetMusicVolume(22);
  ASSERT_TRUE(PlayBlock(nullptr));
  // A start that fails still stopped the song before it.
  XmModule bad = HeldNoteSong(64, 6, 125);
  bad.songLengthField = 0;
  EXPECT_EQ(Start(BuildXm(bad)), 0);
  ExpectStopped();
  EXPECT_EQ(gPlayer.outputVolume.load(), 16423u);

  ASSERT_NE(Start(image), 0);
  EXPECT_EQ(GetMusicTime(), 16u * 20) << "time starts again";
  EXPECT_EQ(gPlayer.outputVolume.load(), 16423u);
  StopMusic();
  ExpectStopped();
  StopMusic();  // nothing left to release
  ExpectStopped();
}

TEST_F(PlayerSongTest, PauseHoldsTimeAndPosition) {
  auto image = BuildXm(HeldNoteSong(64, 1, 125));
  ASSERT_NE(Start(image), 0);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(PlayBlock(nullptr));
  PauseMusic();
  const uint32_t time = GetMusicTime();
  const uint32_t position = GetMusicPosition();
  const uint8_t index = gPlayer.statsIndex.load();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(PlayBlock(nullptr));
  EXPECT_EQ(GetMusicTime(), time);
  EXPECT_EQ(GetMusicPosition(), position);
  EXPECT_EQ(gPlayer.statsIndex.load(), index);
  // The blocks rendered meanwhile are silence.
  std::vector<int16_t> heard(2 * kBlockFrames);
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(PlayBlock(heard.data()));
  for (int16_t s : heard) ASSERT_EQ(s, 0);
  ResumeMusic();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(PlayBlock(nullptr));
  EXPECT_GT(GetMusicTime(), time);
}

// Speed 1 at 125 BPM: a row is 960 frames. The sequencer lets the last row
// play and reports the end at the row start after it, so 40 x 960 frames of
// music are heard, and the device stops only after all have been played.
TEST_F(PlayerSongTest, PlayOnceEndIsHeardToTheLastFrame) {
  auto image = BuildXm(HeldNoteSong(40, 1, 125));
  ASSERT_NE(Start(image, MUSIC_PLAY_ONCE), 0);
  const int musicFrames = 40 * 960;
  std::vector<int16_t> heard;
  std::vector<int16_t> block(2 * kBlockFrames);
  uint32_t lastPosition = 0;
  for (int i = 0; i < 200 && HeadlessAudioPlaying(); ++i) {
    ASSERT_TRUE(PlayBlock(block.data()));
    heard.insert(heard.end(), block.begin(), block.end());
    // The heard position only moves on, over the silence after the end too.
    uint32_t position = GetMusicPosition();
    if (!HeadlessAudioPlaying()) break;
    EXPECT_GE(position, lastPosition) << "block " << i;
    lastPosition = position;
  }
  ASSERT_FALSE(HeadlessAudioPlaying()) << "the song should have stopped";
  EXPECT_EQ(lastPosition, 39u) << "the last row";
  const int frames = static_cast<int>(heard.size() / 2);
  EXPECT_GE(frames, musicFrames);
  EXPECT_LE(frames, musicFrames + 2 * kBlockFrames) << "stopped soon after the music";
  int lastSounding = -1;
  for (int f = 0; f < frames; ++f) {
    if (heard[2 * f] != 0 || heard[2 * f + 1] != 0) lastSounding = f;
  }
  EXPECT_EQ(lastSounding, musicFrames - 1);
  // The render thread released everything by itself.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (gPlayer.threadRunning.load() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ExpectStopped();
}

// A song shorter than the ring ends while StartMusic fills it; it still
// plays, and ends by itself.
TEST_F(PlayerSongTest, PlayOnceSongShorterThanTheRingStillPlays) {
  auto image = BuildXm(HeldNoteSong(4, 1, 125));  // 4 rows: 3840 frames
  ASSERT_NE(Start(image, MUSIC_PLAY_ONCE), 0);
  std::vector<int16_t> heard;
  std::vector<int16_t> block(2 * kBlockFrames);
  for (int i = 0; i < 40 && HeadlessAudioPlaying(); ++i) {
    ASSERT_TRUE(PlayBlock(block.data()));
    heard.insert(heard.end(), block.begin(), block.end());
  }
  EXPECT_FALSE(HeadlessAudioPlaying());
  int lastSounding = -1;
  for (size_t f = 0; f < heard.size() / 2; ++f) {
    if (heard[2 * f] != 0) lastSounding = static_cast<int>(f);
  }
  EXPECT_EQ(lastSounding, 4 * 960 - 1);
}

TEST_F(PlayerSongTest, JumpIsTakenAtTheNextRowStart) {
  XmModule m = HeldNoteSong(64, 6, 125);
  m.orders = {0, 0, 0, 0};
  auto image = BuildXm(m);
  ASSERT_TRUE(LoadPlayerSong(image.data(), static_cast<uint32_t>(image.size()), MUSIC_FROM_MEMORY));
  RenderBlock(gPlayer);  // block 0: frames 0 ... 1023 of row 0
  JumpToOrder(3);
  // Row 0 lasts 6 x 960 = 5760 frames, so the next row starts in block 5.
  for (int i = 1; i < 5; ++i) RenderBlock(gPlayer);
  EXPECT_EQ(gPlayer.blockStats[4].position.load(), 0x00000000u);
  RenderBlock(gPlayer);
  EXPECT_EQ(gPlayer.blockStats[5].position.load(), 0x00030000u);
  StopMusic();
}

// Pitch and timing of the whole path: a C-4 of a 32-sample square plays at
// 8363 / 32 Hz; at speed 6 and 125 BPM a row lasts 5760 frames; a key-off on
// row 4 ramps the note out over 128 frames; the note of row 8 fades in.
TEST_F(PlayerSongTest, RenderedSongHasThePitchAndRowTimesOfTheDesign) {
  XmModule m = HeldNoteSong(16, 6, 125);
  m.patterns[0].events = {{0, 0, {49, 1}}, {4, 0, {97}}, {8, 0, {49, 1}}};
  auto image = BuildXm(m);
  ASSERT_TRUE(LoadPlayerSong(image.data(), static_cast<uint32_t>(image.size()), MUSIC_FROM_MEMORY));
  std::vector<int16_t> left;
  for (int b = 0; b < 60; ++b) {
    const int32_t block = gPlayer.writeBlock.load();
    RenderBlock(gPlayer);
    for (int f = 0; f < kBlockFrames; ++f) left.push_back(gPlayer.ring[block * 2048 + 2 * f]);
  }
  StopMusic();

  // Frequency from the rising zero crossings of the first note.
  int first = -1, last = -1, cycles = -1;
  for (int f = 1000; f < 20000; ++f) {
    if (left[f - 1] < 0 && left[f] >= 0) {
      if (first < 0) first = f;
      last = f;
      ++cycles;
    }
  }
  ASSERT_GT(cycles, 50);
  const double hz = 48000.0 * cycles / (last - first);
  EXPECT_NEAR(hz, 8363.0 / 32.0, 0.1);

  // Row 4 starts at frame 23040: the ramp ends 128 frames later.
  int lastSounding = -1, nextSounding = -1;
  for (int f = 20000; f < 40000; ++f) {
    if (left[f] != 0) lastSounding = f;
  }
  for (int f = 40000; f < 60000 && nextSounding < 0; ++f) {
    if (left[f] != 0) nextSounding = f;
  }
  EXPECT_EQ(lastSounding, 23040 + 127);
  // Row 8 starts at frame 46080; its first frame is at volume 0.
  EXPECT_EQ(nextSounding, 46080 + 1);
}

}  // namespace

namespace {

// A song that uses every sample kind and loop type, with slides and jumps,
// as the seed of the mutations below.
std::vector<uint8_t> RichSong() {
  XmModule m;
  m.channels = 4;
  m.orders = {0, 1, 0};
  m.restart = 1;
  XmPattern a{.rows = 16,
              .events = {{0, 0, {49, 1, 0x40}},
                         {0, 1, {61, 2, 0, 0x1, 0x20}},
                         {2, 2, {37, 3, 0, 0x4, 0x48}},
                         {4, 3, {73, 4, 0, 0x9, 0x08}},
                         {8, 0, {97}},
                         {12, 1, {50, 2, 0, 0x3, 0x10}},
                         {15, 2, {0, 0, 0, 0xD, 0x04}}}};
  XmPattern b{.rows = 8, .events = {{0, 0, {25, 1, 0, 0xF, 0x03}}, {7, 3, {0, 0, 0, 0xB, 0x00}}}};
  m.patterns = {a, b};
  std::vector<int32_t> wave(64);
  for (int i = 0; i < 64; ++i) wave[i] = (i * 9) % 200 - 100;
  XmInstrument forward;
  forward.samples = {Sample8(wave, 1, 8, 40)};
  forward.vol = {.points = {{0, 64}, {8, 20}, {30, 0}}, .type = 1};
  forward.fadeout = 0x400;
  XmInstrument pingPong;
  pingPong.samples = {Sample16(wave, 2, 0, 64)};
  pingPong.vibDepth = 8;
  pingPong.vibRate = 4;
  XmInstrument oneShot;
  oneShot.samples = {Sample8(wave)};
  XmInstrument packed;
  std::array<int8_t, 16> table{};
  for (int i = 0; i < 16; ++i) table[i] = static_cast<int8_t>(i * 5 - 40);
  packed.samples = {SamplePacked(table, std::vector<uint8_t>(33, 3), 1, 0, 33)};
  m.instruments = {forward, pingPong, oneShot, packed};
  return BuildXm(m);
}

// Bytes changed at random: the module is rejected or plays, never worse.
TEST_F(PlayerSongTest, DamagedModulesAreRejectedOrPlaySafely) {
  const std::vector<uint8_t> seed = RichSong();
  uint32_t state = 99;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  int played = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> image = seed;
    int changes = 1 + static_cast<int>(next() % 8);
    for (int c = 0; c < changes; ++c) image[next() % image.size()] = static_cast<uint8_t>(next());
    if (next() % 4 == 0) image.resize(next() % image.size());
    if (!LoadPlayerSong(image.data(), static_cast<uint32_t>(image.size()), MUSIC_FROM_MEMORY)) continue;
    ++played;
    for (int b = 0; b < 24; ++b) RenderBlock(gPlayer);
    StopMusic();
  }
  EXPECT_GT(played, 50);
}

}  // namespace
