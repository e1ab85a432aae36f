// Tick scheduling, positions, note starts, pitch and the voice update.
#include <gtest/gtest.h>

#include <vector>

#include "music/sequencer.h"
#include "music/song.h"
#include "tests/music/song_fixture.h"

namespace {

using Sequencer = SongTest;

constexpr uint64_t Step(uint32_t whole, uint32_t fraction) { return (uint64_t{whole} << 32) | fraction; }

TEST_F(Sequencer, TickLengthFollowsTheBpm) {
  struct Case {
    uint32_t bpm;
    int32_t frames;
  };
  for (Case c : {Case{125, 960}, Case{32, 3750}, Case{255, 470}, Case{0, 120000}}) {
    SetTickFrames(song(), c.bpm);
    EXPECT_EQ(song().tickFrames, c.frames) << "bpm " << c.bpm;
  }
  MakeSong(1, {4}, true, 6, 32);
  Start();
  Tick();
  EXPECT_EQ(song().tickFramesLeft, 3750);
}

TEST_F(Sequencer, MiddleCPeriodAndStepInBothTables) {
  struct Case {
    bool linear;
    int8_t finetune;
    int32_t period;
    uint64_t step;
  };
  const Case cases[] = {
      {true, 0, 4608, Step(0, 748308572)},      // 8363 Hz
      {true, -128, 4672, Step(0, 706343163)},   // 7894 Hz
      {false, 0, 1712, Step(0, 748308572)},     // 8363 Hz
      {false, 64, 1664, Step(0, 769872887)},    // 14317456 / 1664 = 8604 Hz
      {false, -128, 1814, Step(0, 7892ull * (1ull << 32) / 48000)},  // next lower semitone
  };
  for (const Case& c : cases) {
    SetUp();
    MakeSong(1, {4}, c.linear);
    SampleSpec spec;
    spec.finetune = c.finetune;
    int instrument = AddInstrument(spec);
    Put(0, 0, 0, Note(kC4, instrument));
    Start();
    Tick();
    EXPECT_EQ(Ch(0).period, c.period) << "linear " << c.linear << " finetune " << int(c.finetune);
    EXPECT_EQ(VoiceOf(0).step, c.step) << "linear " << c.linear << " finetune " << int(c.finetune);
  }
}

TEST_F(Sequencer, AmigaPeriodsFromTheTable) {
  Sample sample{};
  EXPECT_EQ(AmigaPeriod(48, &sample), 1712);
  EXPECT_EQ(AmigaPeriod(49, &sample), 1616);  // one semitone up
  sample.finetune = 64;
  EXPECT_EQ(AmigaPeriod(48, &sample), 1664);
  sample.finetune = -128;
  EXPECT_EQ(AmigaPeriod(48, &sample), 1814);
}

TEST_F(Sequencer, RelativeNoteAndFinetuneShapeTheLinearPeriod) {
  MakeSong(1, {4});
  SampleSpec spec;
  spec.relativeNote = -12;
  spec.finetune = -3;
  int instrument = AddInstrument(spec);
  Put(0, 0, 0, Note(kC4, instrument));
  Start();
  Tick();
  EXPECT_EQ(Ch(0).effectiveNote, 36);
  EXPECT_EQ(Ch(0).period, 7680 - 64 * 36 + 1);  // -3 / 2 truncates to -1
  EXPECT_EQ(Ch(0).notePeriod, Ch(0).period);
}

TEST_F(Sequencer, PeriodAtOrBelowZeroPlaysAtFortyHertz) {
  MakeSong(1, {4});
  int instrument = AddInstrument();
  Put(0, 0, 0, Note(kC4, instrument));
  Start();
  Tick();
  Ch(0).period = -5;  // as left behind by fine slides without a limit
  Ch(0).flags = 0;
  UpdateVoice(song(), &Ch(0), SampleOf(instrument), &InstrumentAt(instrument));
  EXPECT_EQ(VoiceOf(0).step, Step(0, 40ull * (1ull << 32) / 48000));
}

TEST_F(Sequencer, RowsAdvanceAfterSpeedTicksAndTheSongLoopsAtItsRestartPosition) {
  MakeSong(1, {2, 2, 2}, true, 3);
  song().restartPosition = 1;
  Start();
  std::vector<std::pair<int, int>> starts;
  for (int i = 0; i < 3 * 8; ++i) {
    bool rowStart = song().tick == 0;
    EXPECT_FALSE(Tick());
    if (rowStart) starts.emplace_back(song().order, song().row);
  }
  std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {1, 0}, {1, 1}};
  EXPECT_EQ(starts, expected);
}

TEST_F(Sequencer, RestartPositionBeyondTheSongRestartsAtTheFirstOrder) {
  MakeSong(1, {1, 1}, true, 1);
  song().restartPosition = 2;
  Start();
  Ticks(3);
  EXPECT_EQ(song().order, 0);
}

TEST_F(Sequencer, PlayOnceEndsWhenTheRowAfterTheLastWouldBegin) {
  MakeSong(1, {2}, true, 3);
  Start();
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(Tick(true)) << "tick " << i;
  EXPECT_EQ(song().row, 1);  // the last row played all of its three ticks
  EXPECT_TRUE(Tick(true));
  EXPECT_TRUE(Tick(true));  // and stays ended
}

TEST_F(Sequencer, PlayOnceKeepsPlayingWhenAJumpArrivesDuringTheLastRow) {
  MakeSong(1, {2}, true, 1);
  Start();
  Ticks(2);
  song().nextRow = 0;
  song().nextOrder = 0;
  EXPECT_FALSE(Tick(true));
  EXPECT_EQ(song().row, 0);
}

TEST_F(Sequencer, JumpAndBreakInEitherChannelOrder) {
  struct Case {
    int jumpChannel;
    int breakChannel;
    int order;
    int row;
  };
  for (Case c : {Case{3, 0, 2, 0}, Case{0, 3, 2, 12}}) {
    SetUp();
    MakeSong(4, {64, 64, 64});
    Put(0, 0, c.breakChannel, Fx(0xD, 0x12));
    Put(0, 0, c.jumpChannel, Fx(0xB, 2));
    Start();
    Ticks(7);
    EXPECT_EQ(song().order, c.order) << "jump in " << c.jumpChannel;
    EXPECT_EQ(song().row, c.row) << "jump in " << c.jumpChannel;
  }
}

TEST_F(Sequencer, JumpTargetsAreKeptInsideTheSong) {
  struct Case {
    int order;  // where the effect stands
    Cell cell;
    int nextOrder;
    int nextRow;
  };
  const Case cases[] = {
      {0, Fx(0xB, 7), 0, 0},     // beyond the song length: order 0
      {2, Fx(0xD, 0x05), 0, 5},  // a break at the last order leads to order 0
      {0, Fx(0xD, 0x40), 1, 0},  // row 40 of a 32-row pattern: its first row
      {0, Fx(0xD, 0x31), 1, 31},
  };
  for (const Case& c : cases) {
    SetUp();
    MakeSong(1, {64, 32, 64}, true, 1);
    song().restartPosition = 1;
    Put(c.order, 0, 0, c.cell);
    Start();
    song().nextOrder = c.order;
    Tick();
    Tick();
    EXPECT_EQ(song().order, c.nextOrder) << "effect " << int(c.cell.effect) << " " << int(c.cell.param);
    EXPECT_EQ(song().row, c.nextRow) << "effect " << int(c.cell.effect) << " " << int(c.cell.param);
  }
}

TEST_F(Sequencer, PendingPositionFromOutsideIsTakenAtTheNextRowStart) {
  MakeSong(1, {64, 16}, true, 6);
  Start();
  Ticks(2);
  song().nextOrder = 1;
  song().nextRow = 20;  // beyond pattern 1: starts it at row 0
  Ticks(4);
  EXPECT_EQ(song().order, 0);
  Tick();
  EXPECT_EQ(song().order, 1);
  EXPECT_EQ(song().row, 0);
}

TEST_F(Sequencer, SpeedChangeSetsTheLengthOfItsOwnRowAndBpmChangeItsOwnTick) {
  MakeSong(1, {8}, true, 6, 125);
  Put(0, 0, 0, Fx(0xF, 3));
  Put(0, 1, 0, Fx(0xF, 64));
  Start();
  Ticks(3);
  EXPECT_EQ(song().tick, 0);  // row 0 lasted three ticks
  EXPECT_EQ(song().tickFramesLeft, 960);
  Tick();
  EXPECT_EQ(song().row, 1);
  EXPECT_EQ(song().tickFramesLeft, 120000 / 64);
}

TEST_F(Sequencer, F00IsIgnoredAndAHeaderSpeedOfZeroMakesEveryTickARow) {
  // F00 mid-song: the song plays on at its speed (FT2 and both peers).
  MakeSong(1, {8}, true, 6);
  Put(0, 0, 0, Fx(0xF, 0));
  Start();
  Ticks(6);
  EXPECT_EQ(song().speed, 6);
  EXPECT_EQ(song().row, 0);
  Tick();
  EXPECT_EQ(song().row, 1);
  // A speed of 0 from the header stays playable: every tick starts a row.
  MakeSong(1, {8}, true, 0);
  Start();
  for (int row = 0; row < 5; ++row) {
    Tick();
    EXPECT_EQ(song().row, row);
    EXPECT_EQ(song().tick, 0);
  }
}

TEST_F(Sequencer, KeyOffNoteWithInstrumentKeepsTheSampleVolumeAndFades) {
  // The release comes before the instrument number's reset: without a
  // volume envelope the note is not cut but fades from the sample's volume.
  MakeSong(1, {4});
  SampleSpec spec;
  spec.volume = 40;
  int instrument = AddInstrument(spec);
  InstrumentAt(instrument).fadeout = 0x100;
  Put(0, 0, 0, Note(kC4, instrument, 0x20));  // volume 16
  Put(0, 1, 0, Note(kKeyOff, instrument));
  Start();
  Ticks(6);
  EXPECT_EQ(Ch(0).volume, 16);
  Tick();
  EXPECT_EQ(Ch(0).volume, 40);
  EXPECT_EQ(Ch(0).keyOff, 1);
  EXPECT_EQ(Ch(0).volEnvLevel, 64);
  EXPECT_EQ(Ch(0).fadeoutVolume, 65536 - 0x100);
  // 40 x 255 x 64 x 64 x 65280 / 2^35
  EXPECT_EQ(VoiceOf(0).volume, 79);
}

TEST_F(Sequencer, KeyOffEffectReleasesOnTheTickOfItsParameter) {
  struct Case {
    uint8_t param;
    int releaseTick;  // -1: never within the row
  };
  for (Case c : {Case{0x00, 0}, Case{0x01, 1}, Case{0x03, 3}, Case{0x05, 5}, Case{0x06, -1}, Case{0x37, -1}}) {
    SetUp();
    MakeSong(1, {4});
    int instrument = AddInstrument();
    Put(0, 0, 0, Note(kC4, instrument));
    Put(0, 1, 0, Fx(20, c.param));
    Start();
    Ticks(6);
    for (int tick = 0; tick < 6; ++tick) {
      Tick();
      bool released = c.releaseTick >= 0 && tick >= c.releaseTick;
      EXPECT_EQ(Ch(0).keyOff, released ? 1 : 0) << "K" << int(c.param) << " tick " << tick;
      // No volume envelope: the release silences the note.
      EXPECT_EQ(VoiceOf(0).volume == 0, released) << "K" << int(c.param) << " tick " << tick;
    }
  }
}

TEST_F(Sequencer, ToneportamentoKeepsThePreviousSampleAndSlidesToTheNote) {
  for (Cell portaCell : {Note(kC4 + 2, 2, 0, 3, 0x10), Note(kC4 + 2, 2, 0xF1, 0, 0)}) {
    SetUp();
    MakeSong(1, {4});
    SampleSpec first;
    first.volume = 50;
    SampleSpec second;
    second.volume = 20;
    second.relativeNote = 12;
    int a = AddInstrument(first);
    AddInstrument(second);
    Put(0, 0, 0, Note(kC4, a));
    Put(0, 1, 0, portaCell);
    Start();
    Ticks(6);
    Voice* voice = Ch(0).voice;
    Tick();
    EXPECT_EQ(Ch(0).instrument, 0) << "volume column " << int(portaCell.volume);
    EXPECT_EQ(Ch(0).voice, voice);           // not started anew
    EXPECT_EQ(voice->sample, SampleOf(a));
    EXPECT_EQ(Ch(0).volume, 50);              // reset from the earlier note's sample
    EXPECT_EQ(Ch(0).portaTarget, 4608 - 128);  // D-4 with the earlier sample's relative note
    EXPECT_EQ(Ch(0).period, 4608);
    Tick();
    EXPECT_EQ(Ch(0).period, 4608 - 64);
    Tick();
    EXPECT_EQ(Ch(0).period, 4608 - 128);
    Tick();
    EXPECT_EQ(Ch(0).period, 4608 - 128);
  }
}

TEST_F(Sequencer, NoteBeforeAnyInstrumentNumberStartsTheFirstInstrumentSilently) {
  MakeSong(1, {4});
  int instrument = AddInstrument();
  Put(0, 0, 0, Note(kC4, 0, 0x50));
  Start();
  Tick();
  EXPECT_EQ(VoiceOf(0).sample, SampleOf(instrument));
  EXPECT_EQ(Ch(0).volume, 64);
  EXPECT_EQ(VoiceOf(0).volume, 0);
}

TEST_F(Sequencer, MissingInstrumentsPlayTheEmptySample) {
  struct Case {
    bool withInstrument;
    uint8_t cellInstrument;
  };
  for (Case c : {Case{false, 0}, Case{false, 1}, Case{true, 9}}) {
    SetUp();
    MakeSong(1, {4});
    if (c.withInstrument) AddInstrument();
    Put(0, 0, 0, Note(kC4, c.cellInstrument, 0, 0x4, 0x11));
    Start();
    Ticks(6);
    EXPECT_EQ(VoiceOf(0).sample, gEmptySample) << "instrument " << int(c.cellInstrument);
    EXPECT_EQ(VoiceOf(0).volume, 0);
  }
}

TEST_F(Sequencer, KeymapEntryWithoutSampleSelectsTheEmptySample) {
  MakeSong(1, {4});
  int instrument = AddInstrument();
  InstrumentAt(instrument).keymap[48] = 3;   // no sample 3
  InstrumentAt(instrument).keymap[49] = 20;  // beyond the 16 slots
  Put(0, 0, 0, Note(kC4, instrument));
  Put(0, 1, 0, Note(kC4 + 1, instrument));
  Put(0, 2, 0, Note(kC4 + 2, instrument));
  Start();
  Tick();
  EXPECT_EQ(VoiceOf(0).sample, gEmptySample);
  Ticks(6);
  EXPECT_EQ(VoiceOf(0).sample, gEmptySample);
  Ticks(6);
  EXPECT_EQ(VoiceOf(0).sample, SampleOf(instrument));
}

TEST_F(Sequencer, NewNoteMovesToTheOtherVoiceAndTheOldOneFadesOut) {
  MakeSong(1, {4}, true, 1);
  int instrument = AddInstrument();
  Put(0, 0, 0, Note(kC4, instrument));
  Put(0, 1, 0, Note(kC4 + 12, instrument));
  Put(0, 2, 0, Note(kC4, instrument));
  Start();
  Tick();
  Voice* first = &song().voices[0];
  Voice* second = &song().voices[1];
  EXPECT_EQ(Ch(0).voice, first);  // an idle voice is used itself
  EXPECT_EQ(first->volume, 127);
  EXPECT_EQ(first->targetRight, 127 * 128 / 255);
  EXPECT_EQ(first->targetLeft, 127 * 127 / 255);
  first->position = 300;
  first->currentLeft = 5000;
  Tick();
  EXPECT_EQ(Ch(0).voice, second);
  EXPECT_EQ(first->sample, SampleOf(instrument));  // still playing, fading
  EXPECT_EQ(first->position, 300u);
  EXPECT_EQ(first->volume, 0);
  EXPECT_EQ(first->targetLeft, 0);
  EXPECT_EQ(first->targetRight, 0);
  EXPECT_EQ(second->position, 0u);
  EXPECT_EQ(second->currentLeft, 0);
  EXPECT_EQ(second->volume, 127);
  EXPECT_EQ(second->step, Step(0, static_cast<uint32_t>(16726ull * (1ull << 32) / 48000)));  // an octave up
  Tick();
  EXPECT_EQ(Ch(0).voice, first);
}

TEST_F(Sequencer, TremoloOffsetStaysInTheVolumeWhenTheNextRowHasNoTremolo) {
  MakeSong(1, {4});
  SampleSpec spec;
  spec.volume = 32;
  int instrument = AddInstrument(spec);
  Put(0, 0, 0, Note(kC4, instrument, 0, 7, 0x48));
  Start();
  Ticks(6);
  // Sine at positions 0, 4, 8, 12, 16 with depth 8: 0, 12, 22, 29, 31.
  EXPECT_EQ(Ch(0).volumeDelta, 31);
  EXPECT_EQ(Ch(0).volume, 32);
  Tick();
  EXPECT_EQ(Ch(0).volume, 63);
  EXPECT_EQ(Ch(0).volumeDelta, 0);
}

TEST_F(Sequencer, PatternWithoutCellsPassesInTimeWithoutTouchingTheChannels) {
  MakeSong(1, {1, 0});
  SampleSpec spec;
  spec.loopType = 1;
  int instrument = AddInstrument(spec);
  Instrument& shape = InstrumentAt(instrument);
  shape.numVolPoints = 2;
  shape.volEnvelope[0] = {0, 64};
  shape.volEnvelope[1] = {100, 0};
  shape.volType = 1;
  shape.vibRate = 8;
  shape.vibDepth = 4;
  Put(0, 0, 0, Note(kC4, instrument, 0, 4, 0x44));
  Start();
  Ticks(6);
  Channel before = Ch(0);
  Voice voiceBefore = VoiceOf(0);
  Ticks(6 * 10 + 1);
  EXPECT_EQ(song().order, 1);
  EXPECT_EQ(song().row, 10);
  EXPECT_EQ(Ch(0).volEnvTick, before.volEnvTick);
  EXPECT_EQ(Ch(0).autoVibPos, before.autoVibPos);
  EXPECT_EQ(Ch(0).vibratoPos, before.vibratoPos);
  EXPECT_EQ(VoiceOf(0).step, voiceBefore.step);
  EXPECT_EQ(VoiceOf(0).volume, voiceBefore.volume);
  Ticks(6 * 54);
  EXPECT_EQ(song().order, 0);
  EXPECT_EQ(song().row, 0);
  EXPECT_NE(Ch(0).autoVibPos, before.autoVibPos);
}

TEST_F(Sequencer, GlobalVolumeReachesTheVoiceAtTheNextVolumeUpdate) {
  MakeSong(1, {4});
  int instrument = AddInstrument();
  Put(0, 0, 0, Note(kC4, instrument));
  Put(0, 1, 0, Fx(0x10, 32));
  Start();
  Ticks(6);
  EXPECT_EQ(VoiceOf(0).volume, 127);
  Tick();
  EXPECT_EQ(VoiceOf(0).volume, 63);
}

TEST_F(Sequencer, PanningEnvelopeReachNarrowsTowardsTheSides) {
  struct Case {
    int32_t panning;
    int32_t level;
    int32_t expected;
  };
  const Case cases[] = {
      {128, 64, 255}, {128, 0, 0},    {200, 40, 200 + 8 * 1},
      {250, 64, 250},          {-5, 32, 0},    {300, 32, 255},
      {16, 48, 16},            {32, 48, 32 + 16 * 1},
  };
  MakeSong(1, {4});
  Start();
  for (const Case& c : cases) {
    Ch(0).panning = c.panning;
    Ch(0).panEnvLevel = c.level;
    Ch(0).flags = UPDATE_PANNING;
    UpdateVoice(song(), &Ch(0), gEmptySample, nullptr);
    EXPECT_EQ(VoiceOf(0).panning, c.expected) << c.panning << " " << c.level;
  }
}

}  // namespace
