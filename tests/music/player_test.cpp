// The player's block conversion, statistics and host operations, on the
// player's own state over a silent song.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "music/player.h"
#include "music/player_state.h"
#include "music/song.h"
#include "tests/support/module_builder.h"
#include "tests/support/player_pump.h"

using namespace mgm;

namespace {

class PlayerStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One empty pattern, no instruments: every block is silent.
    static const std::vector<uint8_t> image = BuildXm(XmModule{});
    ASSERT_TRUE(LoadPlayerSong(image.data(), static_cast<uint32_t>(image.size()), MUSIC_FROM_MEMORY));
    gPlayer.outputVolume = 32768;
    gPlayer.paused = 0;
    gPlayer.songEnded = 0;
    gPlayer.writeBlock = 0;
    gPlayer.statsIndex = 0;
    gPlayer.timeMs = 0;
  }
  void TearDown() override {
    StopMusic();
    gPlayer.paused = 0;
    gPlayer.outputVolume = 32768;
  }
  // Converts a mix buffer holding `value` everywhere; returns the first sample.
  int16_t ConvertConstant(int32_t value, uint32_t* levels = nullptr) {
    for (int32_t& s : gPlayer.mixBuffer) s = value;
    uint32_t l = ConvertMixBuffer(gPlayer, out_);
    if (levels) *levels = l;
    for (int16_t x : out_) EXPECT_EQ(x, out_[0]);
    return out_[0];
  }
  int16_t out_[2 * kBlockFrames];
};

TEST_F(PlayerStateTest, ConversionRoundsAndClips) {
  struct Case {
    int32_t mix;
    uint32_t volume;
    int16_t sample;
  };
  const Case cases[] = {
      {0, 32768, 0},
      {8159, 32768, 0},
      {8160, 32768, 1},
      {24479, 32768, 1},
      {24480, 32768, 2},
      {-24480, 32768, -2},
      {-8160, 32768, -1},
      {534765599, 32768, 32767},  // q = 32767
      {534765600, 32768, 32767},  // q would be 32768
      {INT32_MAX, 32768, 32767},
      {INT32_MIN, 32768, -32767},
      {24480, 16423, 1},      // level 22
      {INT32_MAX, 16423, 16422},
      {INT32_MIN, 16423, -16422},
      {INT32_MAX, 1, 0},  // level 0: a multiplier of 1
  };
  for (const Case& c : cases) {
    gPlayer.outputVolume = c.volume;
    EXPECT_EQ(ConvertConstant(c.mix), c.sample) << c.mix << " at volume " << c.volume;
  }
}

TEST_F(PlayerStateTest, LevelsAverageEachChannel) {
  uint32_t levels = 0;
  ConvertConstant(INT32_MAX, &levels);
  EXPECT_EQ(levels, 0x7FFF7FFFu);
  ConvertConstant(INT32_MIN, &levels);
  EXPECT_EQ(levels, 0x7FFF7FFFu) << "magnitudes, not signed values";
  // Left 3 everywhere, right 0: the sum 3072 >> 10 is 3.
  for (int i = 0; i < 2 * kBlockFrames; ++i) gPlayer.mixBuffer[i] = i % 2 == 0 ? 3 * 16320 : 0;
  EXPECT_EQ(ConvertMixBuffer(gPlayer, out_), 0x00030000u);
}

TEST_F(PlayerStateTest, VolumeTableFollowsTwoDecibelSteps) {
  EXPECT_EQ(gVolumeTable[0], 1);
  for (int level = 1; level <= 25; ++level) {
    double expected = std::round(32768.0 * std::pow(10.0, (level - 25) / 10.0));
    EXPECT_EQ(gVolumeTable[level], expected) << "level " << level;
  }
  struct Case {
    uint32_t level, multiplier;
  };
  const Case cases[] = {{25, 32768}, {30, 32768}, {0xFFFFFFFF, 32768}, {0, 1}, {22, 16423}};
  for (const Case& c : cases) {
    SetMusicVolume(c.level);
    EXPECT_EQ(gPlayer.outputVolume.load(), c.multiplier) << "level " << c.level;
  }
}

TEST_F(PlayerStateTest, BlockRecordsPositionInItsEntryAndLevelsInTheNext) {
  PlayerSong().row = 5;
  PlayerSong().order = 3;
  PlayerSong().tickFramesLeft = 100000;  // no tick boundary within the block
  gPlayer.writeBlock = 7;
  RenderBlock(gPlayer);
  EXPECT_EQ(gPlayer.writeBlock.load(), 8);
  EXPECT_EQ(gPlayer.blockStats[7].position.load(), 0x00030005u);
  gPlayer.statsIndex = 7;
  EXPECT_EQ(GetMusicPosition(), 0x00030005u);
  EXPECT_EQ(GetMusicTime(), 21u);  // one run of 1024 frames
  gPlayer.writeBlock = 15;
  RenderBlock(gPlayer);
  EXPECT_EQ(gPlayer.writeBlock.load(), 0) << "the ring wraps";
}

TEST_F(PlayerStateTest, PausedBlocksAreSilentAndTheSongStandsStill) {
  PlayerSong().row = 9;
  PlayerSong().order = 1;
  PlayerSong().tickFramesLeft = 100000;
  for (int16_t& s : gPlayer.ring) s = 1234;
  gPlayer.blockStats[2].position = 77;
  gPlayer.writeBlock = 2;
  gPlayer.timeMs = 500;
  PauseMusic();
  RenderBlock(gPlayer);
  EXPECT_EQ(gPlayer.timeMs.load(), 500u);
  EXPECT_EQ(PlayerSong().tickFramesLeft, 100000);
  EXPECT_EQ(gPlayer.blockStats[2].position.load(), 77u) << "no position while paused";
  for (int i = 0; i < 2 * kBlockFrames; ++i) {
    ASSERT_EQ(gPlayer.ring[2 * 2 * kBlockFrames + i], 0);
  }
  EXPECT_EQ(gPlayer.blockStats[3].levels.load(), 0u);
  ResumeMusic();
  RenderBlock(gPlayer);
  EXPECT_EQ(gPlayer.timeMs.load(), 521u);
}

TEST_F(PlayerStateTest, JumpTakesTheLowSixteenBitsWithinTheSong) {
  struct Case {
    uint32_t order;
    int32_t nextOrder;
  };
  const Case cases[] = {{2, 2}, {9, 9}, {10, 0}, {300, 0}, {0x10002, 2}};
  PlayerSong().songLength = 10;
  for (const Case& c : cases) {
    PlayerSong().nextRow = 33;
    JumpToOrder(c.order);
    EXPECT_EQ(PlayerSong().nextOrder.load(), c.nextOrder) << "order " << c.order;
    EXPECT_EQ(PlayerSong().nextRow.load(), 0);
  }
}

TEST_F(PlayerStateTest, NullSourceStartsNothing) {
  EXPECT_EQ(StartMusic(nullptr, 0, MUSIC_FROM_MEMORY), 0);
  JumpToOrder(2);  // no song to jump in: nothing happens
  EXPECT_EQ(gPlayer.waveOut.load(), nullptr);
  EXPECT_EQ(gPlayer.thread.load(), nullptr);
  EXPECT_EQ(gPlayer.song.load(), nullptr);
  EXPECT_STREQ(GetMusicTitle(), "");
}

}  // namespace
