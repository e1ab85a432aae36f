// ProTracker's rules on built MODs, tick by tick: which commands keep a
// memory, the period limits of the slides, speed and tempo, the decimal
// pattern break, the arpeggio's and vibrato's periods, the sample offset
// past the end. Expected values come from ProTracker's effect list and
// period table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "music/format_rules.h"
#include "music/loader.h"
#include "music/module_format.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "music/source.h"
#include "platform/memory.h"
#include "tests/support/mod_builder.h"

namespace {

using namespace mgm;

// A MOD loaded by its own loader into a song of its own.
class ModRules : public ::testing::Test {
 protected:
  void TearDown() override {
    DetachSong(song_);
    if (heap_ != nullptr) DestroySongHeap(heap_);
    std::free(source_);
  }

  void Load(const ModModule& m) {
    image_ = BuildMod(m);
    heap_ = CreateSongHeap();
    source_ = static_cast<ModuleSource*>(std::calloc(1, sizeof(ModuleSource)));
    PrepareSource(*source_, image_.data(), static_cast<uint32_t>(image_.size()), MUSIC_FROM_MEMORY);
    LoadReport report{};
    ASSERT_NE(kModFormat.load(song_, *source_, heap_, report), 0) << report.message;
    CloseSource(*source_);
    ASSERT_EQ(song_.rules, &kModRules);
  }

  // Plays `ticks` ticks.
  void Play(int ticks) {
    for (int i = 0; i < ticks; ++i) PlayTick(song_, 0);
  }

  const Channel& At(int c) const { return song_.channels[c]; }
  // The period heard (ProTracker's units).
  int32_t Heard(int c) const { return (At(c).period + At(c).periodDelta) / 4; }

  Song song_{};
  SongHeap* heap_ = nullptr;
  ModuleSource* source_ = nullptr;
  std::vector<uint8_t> image_;
};

ModModule WithEvents(std::vector<ModEvent> events) {
  ModModule m;
  m.samples[0] = ModSquare(16, true);
  m.samples[1] = ModSquare(16, false);
  m.samples[1].volume = 32;
  m.samples[1].finetune = 15;  // -1
  m.samples[2] = ModSquare(1024, false);
  m.patterns = {ModPattern{std::move(events)}, ModPattern{}};
  m.orders = {0, 1};
  return m;
}

// 1xx and 2xx slide by xx a tick and stop at 113 and 856; a zero parameter
// slides nothing (no memory); E1x and E2x move once, also held to them.
TEST_F(ModRules, SlidesKeepNoMemoryAndStayWithinTheLimits) {
  Load(WithEvents({{0, 0, {ModPeriod("C-3"), 1, 0x1, 0x20}},
                   {1, 0, {0, 0, 0x1, 0x00}},
                   {2, 0, {0, 0, 0x2, 0xFF}},
                   {3, 0, {0, 0, 0xE, 0x2F}},
                   {4, 0, {0, 0, 0xE, 0x1F}}}));
  Play(1);
  EXPECT_EQ(Heard(0), 214);
  Play(5);  // 214 - 5 x 32 = 54: held at 113
  EXPECT_EQ(Heard(0), 113);
  Play(6);
  EXPECT_EQ(Heard(0), 113);
  Play(2);
  EXPECT_EQ(Heard(0), 113 + 255);
  Play(4);
  EXPECT_EQ(Heard(0), 856);
  Play(6);  // E2F at the limit
  EXPECT_EQ(Heard(0), 856);
  Play(6);
  EXPECT_EQ(Heard(0), 856 - 15);
}

// 3xx keeps its speed; A00 and 5xy's slide keep none; 4xy keeps each
// nibble; 9xx keeps its offset.
TEST_F(ModRules, WhichCommandsRememberTheirParameter) {
  Load(WithEvents({{0, 0, {ModPeriod("C-2"), 1, 0xA, 0x04}},
                   {1, 0, {ModPeriod("C-3"), 0, 0x3, 0x10}},
                   {2, 0, {0, 0, 0x3, 0x00}},
                   {3, 0, {0, 0, 0xA, 0x00}},
                   {0, 1, {ModPeriod("C-2"), 3, 0x9, 0x02}},
                   {1, 1, {ModPeriod("C-2"), 3, 0x9, 0x00}},
                   {2, 1, {ModPeriod("C-2"), 3, 0x4, 0x34}},
                   {3, 1, {0, 0, 0x4, 0x50}}}));
  Play(6);
  EXPECT_EQ(At(0).volume, 64 - 5 * 4);
  EXPECT_GE(At(1).voice->position, 512u);
  Play(6);
  EXPECT_EQ(Heard(0), 428 - 5 * 16);
  EXPECT_EQ(At(0).volume, 64 - 5 * 4);  // an instrument number alone would reset it; none here
  Play(1);
  EXPECT_EQ(At(0).tonePortaSpeed, 0x10);
  Play(5);
  EXPECT_EQ(Heard(0), 428 - 10 * 16);
  EXPECT_EQ(At(1).vibratoSpeed, 3);
  EXPECT_EQ(At(1).vibratoDepth, 4);
  Play(6);
  EXPECT_EQ(At(0).volume, 64 - 5 * 4);  // A00: no slide
  EXPECT_EQ(At(1).vibratoSpeed, 5);
  EXPECT_EQ(At(1).vibratoDepth, 4);
  EXPECT_EQ(At(1).sampleOffsetMemory, 0x200);
}

// The vibrato acts from the second tick, ProTracker's sine times the depth
// over 128, the position moving by the speed; the row's first tick is the
// plain period.
TEST_F(ModRules, VibratoFollowsProTrackersSine) {
  Load(WithEvents({{0, 0, {ModPeriod("C-2"), 1, 0x4, 0x48}}, {1, 0, {0, 0, 0x4, 0x00}}}));
  // Sine entries 0, 4, 8, 12, 16 (0, 97, 180, 235, 255) at depth 8.
  const int32_t expected[] = {0, 0, 97 * 8 / 128, 180 * 8 / 128, 235 * 8 / 128, 255 * 8 / 128};
  for (int tick = 0; tick < 6; ++tick) {
    Play(1);
    EXPECT_EQ(Heard(0), 428 + expected[tick]) << tick;
  }
  Play(1);
  EXPECT_EQ(Heard(0), 428);
}

// The arpeggio looks the note up in the finetune's table: C-2 at finetune
// -1 with 0x37 plays 431, then D#-2's and G-2's periods of that finetune.
TEST_F(ModRules, ArpeggioTakesTheFinetunesPeriods) {
  Load(WithEvents({{0, 0, {ModPeriod("C-2"), 2, 0x0, 0x37}}}));
  const int32_t expected[] = {431, 363, 288, 431, 363, 288};
  for (int tick = 0; tick < 6; ++tick) {
    Play(1);
    EXPECT_EQ(Heard(0), expected[tick]) << tick;
  }
}

// Fxx: below 32 the speed, from 32 the tempo; F00 changes nothing. Dxy's
// row is decimal, and beyond 63 it is the first.
TEST_F(ModRules, SpeedTempoAndTheDecimalBreak) {
  ModModule m = WithEvents({{0, 0, {0, 0, 0xF, 0x1F}}, {1, 0, {0, 0, 0xF, 0x20}}, {2, 0, {0, 0, 0xF, 0x00}},
                            {3, 0, {0, 0, 0xD, 0x16}}});
  m.patterns[1].events = {{16, 0, {0, 0, 0xD, 0x70}}};
  m.orders = {0, 1, 0};
  Load(m);
  Play(1);
  EXPECT_EQ(song_.speed, 31);
  Play(31);
  EXPECT_EQ(song_.bpm, 32);
  Play(31);
  EXPECT_EQ(song_.speed, 31);
  EXPECT_EQ(song_.bpm, 32);
  Play(30 + 31 + 1);  // the rest of row 2, row 3, the next row's first tick
  EXPECT_EQ(song_.order, 1);
  EXPECT_EQ(song_.row, 16);
  Play(30 + 1);
  EXPECT_EQ(song_.order, 2);
  EXPECT_EQ(song_.row, 0);
}

// An offset past a sample's end: with a loop the loop plays, without one
// the note is silent.
TEST_F(ModRules, SampleOffsetPastTheEnd) {
  ModModule m = WithEvents({{0, 0, {ModPeriod("C-2"), 1, 0x9, 0x01}}, {0, 1, {ModPeriod("C-2"), 2, 0x9, 0x01}}});
  m.samples[0].loopStartWords = 4;
  m.samples[0].loopLengthWords = 12;
  Load(m);
  Play(1);
  EXPECT_EQ(At(0).voice->sample, song_.instruments[0].samples[0]);
  EXPECT_EQ(At(0).voice->position, 8u);
  EXPECT_EQ(At(1).voice->sample, gEmptySample);
}

}  // namespace

namespace {

// An instrument number alone beside a looping note swaps the sample (to the
// new one's loop, or silence for one without); beside a one-shot, or with a
// note, it does not.
TEST_F(ModRules, AnInstrumentNumberAloneSwapsALoopingSample) {
  ModModule m = WithEvents({{0, 0, {ModPeriod("C-2"), 1, 0, 0}},
                            {1, 0, {0, 4, 0, 0}},
                            {2, 0, {0, 2, 0, 0}},
                            {0, 1, {ModPeriod("C-2"), 2, 0, 0}},
                            {1, 1, {0, 1, 0, 0}}});
  m.samples[3] = ModSquare(16, true);
  m.samples[3].loopStartWords = 4;
  m.samples[3].loopLengthWords = 12;
  m.samples[3].volume = 20;
  Load(m);
  Play(6);
  const Sample* first = song_.instruments[0].samples[0];
  EXPECT_EQ(At(0).voice->sample, first);
  EXPECT_EQ(At(1).voice->sample, song_.instruments[1].samples[0]);
  Play(1);
  EXPECT_EQ(At(0).voice->sample, song_.instruments[3].samples[0]);
  EXPECT_EQ(At(0).voice->position, 8u);
  EXPECT_EQ(At(0).volume, 20);
  EXPECT_EQ(At(1).voice->sample, song_.instruments[1].samples[0]);  // a one-shot plays on
  EXPECT_EQ(At(1).volume, 64);
  Play(6);
  EXPECT_EQ(At(0).voice->sample, gEmptySample);  // sample 2 has no loop
}

}  // namespace
