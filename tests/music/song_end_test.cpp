// Where a song's pass ends: past the last order, or back at a row already
// played; pattern loops are no end. Rendered through the player's block
// renderer, measured by the sequencer alone, and played tick by tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "music/player.h"
#include "music/player_state.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "music/song_length.h"
#include "tests/support/module_builder.h"
#include "tests/support/song_end_modules.h"
#include "tests/support/player_pump.h"

using namespace mgm;

namespace {

// Speed 6 at 125 BPM: six ticks of 960 frames a row.
constexpr uint64_t kRowFrames = 6 * 960;

class SongEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    StopMusic();
  }
  void TearDown() override {
    StopMusic();
  }
  static bool Load(const std::vector<uint8_t>& image, uint32_t flags = 0) {
    return LoadPlayerSong(image.data(), static_cast<uint32_t>(image.size()), MUSIC_FROM_MEMORY | flags) != 0;
  }
  // Renders blocks until the song ends; the frames of music, or 0 when it
  // had not ended after `maxBlocks`.
  static uint64_t RenderToEnd(int maxBlocks) {
    for (int block = 1; block <= maxBlocks; ++block) {
      RenderBlock(gPlayer);
      if (gPlayer.songEnded.load()) return uint64_t(block - 1) * kBlockFrames + gPlayer.endBlockFrames;
    }
    return 0;
  }
  // Plays tick by tick until PlayTick reports the end; the row starts seen.
  static int RowsToEnd(uint32_t passes, int maxTicks) {
    int rows = 0;
    for (int tick = 0; tick < maxTicks; ++tick) {
      const bool rowStart = PlayerSong().tick == 0;
      if (PlayTick(PlayerSong(), passes)) return rows;
      rows += rowStart;
    }
    return -1;
  }
};

TEST_F(SongEnd, PassesEndPastTheLastOrderOrBackAtAPlayedRow) {
  for (const SongEndCase& c : SongEndCases()) {
    const std::vector<uint8_t> image = BuildXm(c.module);
    for (uint32_t passes : {1u, 2u}) {
      const uint64_t expected = kRowFrames * uint64_t(passes == 1 ? c.rowsOnce : c.rowsTwice);
      // The renderer, as xm-render drives it (--loops N).
      ASSERT_TRUE(Load(image)) << c.name;
      mgm_set_repeat(gPlayer.song.load(), static_cast<int32_t>(passes) - 1);
      EXPECT_EQ(RenderToEnd(4000), expected) << c.name << ", " << passes << " passes";
      EXPECT_EQ(PlayerSong().passesDone, passes) << c.name;
      StopMusic();
      // The sequencer alone, as xm-info measures.
      ASSERT_TRUE(Load(image)) << c.name;
      EXPECT_EQ(MeasureSongFrames(PlayerSong(), passes, 1u << 30), expected) << c.name << ", " << passes << " passes";
      StopMusic();
    }
    // The play-once flag is one pass.
    ASSERT_TRUE(Load(image, MUSIC_PLAY_ONCE)) << c.name;
    EXPECT_EQ(RenderToEnd(4000), kRowFrames * uint64_t(c.rowsOnce)) << c.name << ", play once";
    StopMusic();
  }
}

TEST_F(SongEnd, LoopingSongsCountTheirPassesAndPlayOn) {
  for (const SongEndCase& c : SongEndCases()) {
    ASSERT_TRUE(Load(BuildXm(c.module))) << c.name;
    EXPECT_EQ(RowsToEnd(0, 6 * (c.rowsTwice + 4)), -1) << c.name;
    EXPECT_EQ(PlayerSong().passesDone, 2u) << c.name << ": two passes and four rows played";
    StopMusic();
  }
}

TEST_F(SongEnd, AJumpFromOutsideStartsTheRecordAfresh) {
  // Orders 0, 1, 2 and B01 back to order 1. Halfway through order 2 the
  // host jumps back to order 0: from there the whole song plays once more.
  const SongEndCase c = SongEndCases()[2];
  ASSERT_EQ(c.name, "song-end-jump-back");
  ASSERT_TRUE(Load(BuildXm(c.module), MUSIC_PLAY_ONCE));
  int rows = 0;
  bool jumped = false;
  for (int tick = 0; tick < 6 * 200; ++tick) {
    const bool rowStart = PlayerSong().tick == 0;
    if (PlayTick(PlayerSong(), 1)) break;
    rows += rowStart;
    if (rowStart && PlayerSong().order == 2 && PlayerSong().row == 8 && !jumped) {
      JumpToOrder(0);
      jumped = true;
    }
  }
  EXPECT_TRUE(jumped);
  EXPECT_EQ(rows, 16 + 16 + 9 + 48);
  EXPECT_EQ(PlayerSong().passesDone, 1u);
}

TEST_F(SongEnd, PatternLoopsThatNeverRunOutEndAtTheFirstRowPlayedAgain) {
  // E6F on every row of one channel: each row re-arms the count the row
  // before it used up, so rows 0 and 1 take turns without end. Row 0 plays
  // 16 times, row 1 once, row 0 15 times again; then row 1 comes again with
  // no loop running: the end (xmp ends there; openmpt123 one repeat sooner).
  XmModule m;
  m.channels = 1;
  m.orders = {0};
  XmPattern p{.rows = 4};
  for (int row = 0; row < 4; ++row) p.events.push_back({row, 0, {.effect = 0x0E, .param = 0x6F}});
  m.patterns = {p};
  ASSERT_TRUE(Load(BuildXm(m)));
  EXPECT_EQ(RowsToEnd(1, 6 * 100000), 32);

  // Two channels whose loops restart each other so that one of them always
  // has repeats to come: the pass ends once their state comes round.
  m.channels = 3;
  m.patterns = {XmPattern{.rows = 6, .events = {{0, 1, {.effect = 0x0E, .param = 0x62}},
                                                {1, 1, {.effect = 0x0E, .param = 0x62}},
                                                {0, 2, {.effect = 0x0E, .param = 0x62}},
                                                {5, 2, {.effect = 0x0E, .param = 0x60}}}}};
  ASSERT_TRUE(Load(BuildXm(m)));
  const int rows = RowsToEnd(1, 6 * 100000);
  EXPECT_GT(rows, 6);
  EXPECT_LT(rows, 100);
}

TEST_F(SongEnd, TheEndStaysAtTheRowThatWouldEndThePass) {
  // Once ended, further ticks end again at once and the position holds.
  const SongEndCase c = SongEndCases()[2];
  ASSERT_TRUE(Load(BuildXm(c.module)));
  EXPECT_EQ(RowsToEnd(1, 6 * 100), c.rowsOnce);
  EXPECT_EQ(PlayerSong().order, 2);
  EXPECT_EQ(PlayerSong().row, 15);
  EXPECT_TRUE(PlayTick(PlayerSong(), 1));
  EXPECT_EQ(PlayerSong().order, 2);
  // Switched to looping, the song goes on at the jump's target.
  EXPECT_FALSE(PlayTick(PlayerSong(), 0));
  EXPECT_EQ(PlayerSong().order, 1);
  EXPECT_EQ(PlayerSong().row, 0);
  EXPECT_EQ(PlayerSong().passesDone, 1u);
}

TEST_F(SongEnd, EverySongOfRandomJumpsBreaksAndLoopsEnds) {
  // Songs of 1 ... 6 orders whose cells hold position jumps, pattern
  // breaks, pattern loops and pattern delays at random: each ends in
  // play-once mode, and the sequencer alone measures what the renderer
  // plays.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  constexpr uint8_t kEffects[] = {0x0B, 0x0D, 0x0E, 0x0E, 0x0E};
  for (int song = 0; song < 200; ++song) {
    XmModule m;
    m.channels = static_cast<uint16_t>(1 + next(3));
    m.tempo = static_cast<uint16_t>(1 + next(3));
    m.bpm = 255;
    const int patterns = 1 + static_cast<int>(next(3));
    m.orders.clear();
    for (uint32_t o = 0, n = 1 + next(6); o < n; ++o) m.orders.push_back(static_cast<uint8_t>(next(patterns)));
    m.restart = static_cast<uint16_t>(next(8));
    m.patterns.clear();
    for (int p = 0; p < patterns; ++p) {
      XmPattern pattern{.rows = static_cast<uint16_t>(1 + next(24))};
      for (uint32_t e = 0, n = next(6); e < n; ++e) {
        uint8_t effect = kEffects[next(5)];
        uint8_t param = static_cast<uint8_t>(next(256));
        if (effect == 0x0E) param = static_cast<uint8_t>((next(2) ? 0x60 : 0xE0) | next(16));
        pattern.events.push_back({static_cast<int>(next(pattern.rows)), static_cast<int>(next(m.channels)),
                                  {.effect = effect, .param = param}});
      }
      m.patterns.push_back(pattern);
    }
    const std::vector<uint8_t> image = BuildXm(m);
    ASSERT_TRUE(Load(image, MUSIC_PLAY_ONCE)) << "song " << song;
    const uint64_t rendered = RenderToEnd(200000);
    ASSERT_GT(rendered, 0u) << "song " << song << " did not end";
    StopMusic();
    ASSERT_TRUE(Load(image)) << "song " << song;
    EXPECT_EQ(MeasureSongFrames(PlayerSong(), 1, uint64_t{1} << 40), rendered) << "song " << song;
    StopMusic();
  }
}

}  // namespace
