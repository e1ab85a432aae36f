// Effect commands and the volume column, tick by tick.
#include "music/effect_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "music/sequencer.h"
#include "music/song.h"
#include "tests/music/song_fixture.h"

namespace {

using Effects = SongTest;

class EffectRows : public SongTest {
 protected:
  // Channel 0: C-4 with instrument 1 on row 0 carrying `first`'s volume
  // column and effect; further rows as given.
  void Build(Cell first, std::vector<Cell> later = {}, int speed = 6, SampleSpec spec = SampleSpec{}) {
    MakeSong(2, {16}, true, speed);
    instrument = AddInstrument(spec);
    first.note = first.note ? first.note : kC4;
    first.instrument = instrument;
    Put(0, 0, 0, first);
    for (size_t i = 0; i < later.size(); ++i) Put(0, static_cast<int>(i) + 1, 0, later[i]);
    Start();
  }
  int instrument = 0;
};

TEST_F(EffectRows, VibratoAdvancesOnEveryTickAndTremoloAfterTheFirst) {
  Build(Cell{0, 0, 0, 4, 0x42});
  Ticks(6);
  EXPECT_EQ(Ch(0).vibratoPos, 24);  // six steps of 4
  SetUp();
  Build(Cell{0, 0, 0, 7, 0x42});
  Ticks(6);
  EXPECT_EQ(Ch(0).tremoloPos, 20);  // five steps of 4
}

TEST_F(EffectRows, VolumeColumnSlideActsOnTickZeroTooButEffectSlideDoesNot) {
  struct Case {
    Cell cell;
    int32_t volume;
  };
  for (Case c : {Case{Cell{0, 0, 0x65, 0, 0}, 64 - 30}, Case{Cell{0, 0, 0, 0xA, 0x05}, 64 - 25},
                 Case{Cell{0, 0, 0x73, 0, 0}, 64 + 18}, Case{Cell{0, 0, 0, 0xA, 0x30}, 64 + 15},
                 Case{Cell{0, 0, 0x84, 0, 0}, 64 - 4}, Case{Cell{0, 0, 0x94, 0, 0}, 64 + 4}}) {
    SetUp();
    Build(c.cell);
    Ticks(6);
    EXPECT_EQ(Ch(0).volume, c.volume) << "volume column " << int(c.cell.volume) << " effect "
                                      << int(c.cell.effect);
  }
}

TEST_F(EffectRows, PortamentoTickActionCancelsTheVolumeColumnVibrato) {
  struct Case {
    uint8_t effect;
    bool vibrato;
  };
  for (Case c : {Case{1, false}, Case{2, false}, Case{0, true}}) {
    SetUp();
    Build(Cell{0, 0, 0xA8, 0, 0}, {Cell{0, 0, 0xB4, c.effect, static_cast<uint8_t>(c.effect != 0 ? 1 : 0)}});
    Ticks(6);
    bool anyDelta = false;
    for (int tick = 0; tick < 6; ++tick) {
      Tick();
      if (tick >= 1) anyDelta |= Ch(0).periodDelta != 0;
    }
    EXPECT_EQ(anyDelta, c.vibrato) << "effect " << int(c.effect);
  }
}

TEST_F(EffectRows, SetVolumeAboveSixtyFourIsClampedOnlyInTheVoice) {
  struct Case {
    uint8_t volume;
    int32_t global;
    int32_t voice;
  };
  for (Case c : {Case{0x50, 64, 127}, Case{0x40, 64, 127}, Case{0x50, 32, 79}, Case{0x40, 32, 63}}) {
    SetUp();
    Build(Cell{0, 0, 0, 0xC, c.volume});
    song().globalVolume = c.global;
    Tick();
    EXPECT_EQ(Ch(0).volume, c.volume);
    EXPECT_EQ(VoiceOf(0).volume, c.voice) << "C" << std::hex << int(c.volume) << " at " << std::dec << c.global;
  }
}

TEST(RetriggerVolume, ChangesByX) {
  struct Case {
    uint32_t x;
    int32_t volume;
    int32_t result;
  };
  const Case cases[] = {
      {0, 10, 10}, {1, 10, 9},  {2, 10, 8},   {3, 10, 6},   {4, 10, 2},  {5, 10, -6},
      {6, 64, 42}, {6, -5, -3}, {7, 9, 4},    {7, -3, -2},  {8, 10, 10}, {9, 10, 11},
      {10, 10, 12}, {11, 10, 14}, {12, 10, 18}, {13, 10, 26}, {14, 5, 7},  {14, -3, -5},
      {15, 10, 20}, {15, -7, -14},
  };
  for (const Case& c : cases) EXPECT_EQ(RetriggerVolume(c.x, c.volume), c.result) << c.x << " " << c.volume;
}

TEST_F(EffectRows, MultiRetriggerStartsAnewAndChangesTheVolume) {
  Build(Cell{0, 0, 0, 27, 0x53});  // every 3 ticks, volume - 16
  Voice* first = Ch(0).voice;
  Ticks(3);
  EXPECT_EQ(Ch(0).voice, first);
  Tick();  // tick 3
  EXPECT_NE(Ch(0).voice, first);
  EXPECT_EQ(Ch(0).volume, 48);
  Ticks(2);
  Tick();  // next row, tick 0: no action there
  EXPECT_EQ(Ch(0).volume, 48);
}

TEST_F(EffectRows, TremorCountsTicksAfterTheFirstAndRowStartsKeepItsPhase) {
  // T31: x + 1 = 4 ticks sounding, y + 1 = 2 silent, counted on ticks 1 ... 5
  // only; each row's tick 0 keeps what the last tick left.
  Build(Cell{0, 0, 0, 29, 0x31}, {Fx(29, 0), Fx(29, 0)});
  std::vector<int> sounding;
  for (int tick = 0; tick < 14; ++tick) {
    Tick();
    sounding.push_back(VoiceOf(0).volume > 0 ? 1 : 0);
  }
  EXPECT_EQ(sounding, (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0}));
}

TEST_F(EffectRows, ArpeggioCyclesBaseXY) {
  Build(Cell{0, 0, 0, 0, 0x47});
  std::vector<int32_t> deltas;
  for (int tick = 0; tick < 6; ++tick) {
    Tick();
    deltas.push_back(Ch(0).periodDelta);
  }
  EXPECT_EQ(deltas, (std::vector<int32_t>{0, 256, 448, 0, 256, 448}));
}

TEST_F(Effects, AmigaArpeggioUsesThePeriodDifference) {
  MakeSong(1, {4}, false);
  int instrument = AddInstrument();
  Put(0, 0, 0, Note(kC4, instrument, 0, 0, 0x10));
  Start();
  Ticks(2);
  EXPECT_EQ(Ch(0).periodDelta, 1616 - 1712);
}

TEST_F(EffectRows, SampleOffsetAtOrBeyondTheEndSoundsNothing) {
  // 9FF (65280) and 904 (1024) on a sample whose loop ends at 1000: the
  // note starts on the empty sample, and the note before it fades out.
  for (uint8_t param : {0xFF, 0x04}) {
    SetUp();
    SampleSpec spec;
    spec.length = 1000;
    spec.loopLength = 1000;
    Build(Cell{}, {Cell{kC4, 1, 0, 9, param}}, 6, spec);
    Ticks(6);
    Voice* before = Ch(0).voice;
    Tick();
    EXPECT_NE(Ch(0).voice, before) << int(param);
    EXPECT_EQ(before->volume, 0) << int(param);  // fading out
    EXPECT_EQ(Ch(0).voice->sample, gEmptySample) << int(param);
    EXPECT_EQ(Ch(0).voice->startOffset, 0u) << int(param);
  }
}

TEST_F(EffectRows, SampleOffsetMovesOnlyTheRowsOwnNote) {
  // 910 on a row without a note stores the offset in the memory but moves
  // no note; 920 beside a volume-column portamento is not even stored. The
  // later notes start at 0, and 900 with a note takes the memory.
  SampleSpec spec;
  spec.length = 10000;
  spec.loopLength = 10000;
  Build(Cell{}, {Fx(9, 0x10), Note(kC4, 1), Note(kC4 + 2, 0, 0xF8, 9, 0x20), Note(kC4, 1), Note(kC4, 0, 0, 9, 0)},
        6, spec);
  Ticks(7);
  EXPECT_EQ(Ch(0).voice->startOffset, 0u);
  EXPECT_EQ(Ch(0).sampleOffsetMemory, 4096);
  Ticks(6);
  EXPECT_LT(Ch(0).voice->position, 100u);  // row 2 started at 0
  Ticks(6);
  EXPECT_EQ(Ch(0).sampleOffsetMemory, 4096);
  EXPECT_EQ(Ch(0).voice->startOffset, 0u);
  Ticks(6);
  EXPECT_LT(Ch(0).voice->position, 100u);  // row 4 started at 0
  Ticks(6);
  EXPECT_EQ(Ch(0).voice->position, 4096u);  // row 5: 900 with its note
}

TEST_F(Effects, NoteDelayZeroDelaysNothing) {
  MakeSong(1, {4});
  int instrument = AddInstrument();
  Put(0, 0, 0, Note(kC4, instrument, 0x30, 0xE, 0xD0));
  Start();
  Tick();
  EXPECT_EQ(VoiceOf(0).sample, SampleOf(instrument));
  EXPECT_EQ(VoiceOf(0).volume, 32 * 255 * 64 / 8192);
}

TEST_F(Effects, NoteDelayBeyondTheRowNeverStarts) {
  for (uint8_t param : {0xD6, 0xDF}) {
    SetUp();
    MakeSong(1, {4});
    int instrument = AddInstrument();
    Put(0, 0, 0, Note(kC4, instrument, 0x30, 0xE, param));
    Start();
    for (int tick = 0; tick < 6; ++tick) {
      Tick();
      EXPECT_EQ(VoiceOf(0).sample, nullptr) << "ED" << (param & 15) << " tick " << tick;
      EXPECT_EQ(VoiceOf(0).volume, 0);
      EXPECT_EQ(VoiceOf(0).panning, 0);
    }
    EXPECT_EQ(VoiceOf(0).step, 40ull * (1ull << 32) / 48000);  // only the pitch arrives (period 0)
  }
}

TEST_F(Effects, NoteDelayStartsOnItsTick) {
  MakeSong(1, {4});
  SampleSpec spec;
  spec.volume = 50;
  int instrument = AddInstrument(spec);
  Put(0, 0, 0, Note(kC4, instrument, 0x30, 0xE, 0xD3));
  Start();
  Ticks(3);
  EXPECT_EQ(VoiceOf(0).sample, nullptr);
  Tick();
  EXPECT_EQ(VoiceOf(0).sample, SampleOf(instrument));
  EXPECT_EQ(Ch(0).volume, 32);  // the volume column applied again
  EXPECT_EQ(Ch(0).period, 4608);
  EXPECT_EQ(VoiceOf(0).volume, 32 * 255 * 64 / 8192);
}

TEST_F(Effects, PatternDelayRepeatsTheRowsTicks) {
  MakeSong(2, {4});
  Put(0, 0, 0, Fx(0xE, 0xE2));
  Put(0, 0, 1, Note(kC4, 0, 0, 0, 0x12));  // arpeggio shows the tick number
  AddInstrument();
  Start();
  std::vector<int32_t> deltas;
  for (int tick = 0; tick < 18; ++tick) {
    EXPECT_EQ(song().row, 0);
    Tick();
    deltas.push_back(Ch(1).periodDelta / 64);
  }
  EXPECT_EQ(deltas, (std::vector<int32_t>{0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}));
  Tick();
  EXPECT_EQ(song().row, 1);
}

TEST_F(Effects, PatternLoopPlaysItsRowsThreeTimes) {
  MakeSong(1, {12}, true, 1);
  Put(0, 4, 0, Fx(0xE, 0x60));
  Put(0, 8, 0, Fx(0xE, 0x62));
  Start();
  std::vector<int> rows;
  for (int i = 0; i < 20; ++i) {
    Tick();
    rows.push_back(song().row);
    EXPECT_EQ(song().order, 0);
  }
  EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 4, 5, 6, 7, 8, 4, 5, 6, 7, 8, 9}));
}

TEST_F(EffectRows, FineVolumeSlidesKeepTheirOwnMemories) {
  // EA0 after EB3 repeats no earlier EA (none): nothing; EB0 repeats EB3.
  Build(Fx(0xE, 0xB3), {Fx(0xE, 0xA0), Fx(0xE, 0xA2), Fx(0xE, 0xB0)});
  std::vector<int32_t> volumes;
  for (int row = 0; row < 4; ++row) {
    Ticks(6);
    volumes.push_back(Ch(0).volume);
  }
  EXPECT_EQ(volumes, (std::vector<int32_t>{61, 61, 63, 60}));
}

TEST_F(Effects, SetFinetuneChangesTheSharedSampleForEveryChannel) {
  MakeSong(2, {4});
  int instrument = AddInstrument();
  Put(0, 0, 0, Note(kC4, instrument, 0, 0xE, 0x57));
  Put(0, 1, 1, Note(kC4, instrument));
  Start();
  Tick();
  EXPECT_EQ(Ch(0).period, 4608);  // this row's period came first
  EXPECT_EQ(SampleOf(instrument)->finetune, 7);
  Ticks(6);
  EXPECT_EQ(Ch(1).period, 4608 - 3);
}

TEST_F(Effects, SetFinetuneLeavesTheEmptySampleAlone) {
  MakeSong(1, {4});
  Put(0, 0, 0, Note(kC4, 0, 0, 0xE, 0x57));
  Start();
  Tick();
  EXPECT_EQ(gEmptySample->finetune, 0);
}

TEST_F(Effects, GlobalVolumeSlideIsNotLimited) {
  struct Case {
    uint8_t first;
    uint8_t second;
    int32_t after;  // after both rows of speed 6
  };
  for (Case c : {Case{0x80, 0x00, 64 + 10 * 8}, Case{0x03, 0x00, 64 - 10 * 3}, Case{0x80, 0x01, 64 + 5 * 8 - 5}}) {
    SetUp();
    MakeSong(1, {4});
    Put(0, 0, 0, Fx(0x11, c.first));
    Put(0, 1, 0, Fx(0x11, c.second));
    Start();
    Ticks(2);
    if (c.first == 0x80) {
      EXPECT_EQ(song().globalVolume, 72);
    }
    Ticks(10);
    EXPECT_EQ(song().globalVolume, c.after) << std::hex << int(c.first) << " " << int(c.second);
  }
}

TEST_F(Effects, PanningSlidesAndTheirLimits) {
  struct Case {
    int32_t start;
    Cell cell;
    int32_t after;  // after a row of speed 2
    int32_t voice;
  };
  const Case cases[] = {
      {10, Fx(25, 0x0F), 0, 0},        {250, Fx(25, 0xF0), 255, 255},
      {100, Fx(25, 0x20), 102, 102},   {10, Cell{0, 0, 0xDF, 0, 0}, -20, 0},
      {250, Cell{0, 0, 0xEF, 0, 0}, 280, 255}, {0, Cell{0, 0, 0xC8, 0, 0}, 128, 128},
      {0, Fx(8, 0x33), 0x33, 0x33},    {0, Fx(0xE, 0x83), 48, 48},
  };
  for (const Case& c : cases) {
    SetUp();
    MakeSong(1, {4}, true, 2);
    Put(0, 0, 0, c.cell);
    Start();
    Ch(0).panning = c.start;
    Ch(0).panEnvLevel = 32;
    Ticks(2);
    EXPECT_EQ(Ch(0).panning, c.after) << c.start << " effect " << int(c.cell.effect) << " volume "
                                      << int(c.cell.volume);
    EXPECT_EQ(VoiceOf(0).panning, c.voice);
  }
}

TEST_F(Effects, PanningSlideLeftOnceFromTenIsStoredBelowZero) {
  MakeSong(1, {4}, true, 1);
  Put(0, 0, 0, Cell{0, 0, 0xDF, 0, 0});
  Start();
  Ch(0).panning = 10;
  Ch(0).panEnvLevel = 32;
  Tick();
  EXPECT_EQ(Ch(0).panning, -5);
  EXPECT_EQ(VoiceOf(0).panning, 0);
}

TEST_F(EffectRows, PortamentoMemoriesAndLimits) {
  struct Case {
    std::vector<Cell> rows;
    int32_t period;  // after the rows, speed 6
  };
  const Case cases[] = {
      {{Fx(1, 0x02), Fx(2, 0x00)}, 4608},                     // shared memory: -40 then +40
      {{Fx(2, 0x03), Fx(1, 0x00)}, 4608},
      {{Fx(1, 0xFF)}, 1},                                      // not below 1
      {{Fx(0xE, 0x12), Fx(0xE, 0x10)}, 4608 - 16},             // fine, with memory
      {{Fx(0xE, 0x23), Fx(0xE, 0x20)}, 4608 + 24},
      {{Fx(0x21, 0x15), Fx(0x21, 0x10)}, 4608 - 10},           // extra fine, with memory
      {{Fx(0x21, 0x22), Fx(0x21, 0x20)}, 4608 + 4},
      {{Fx(0x21, 0x35)}, 4608},                                // other x: nothing
      {{Cell{kC4 + 12, 0, 0, 3, 0x08}, Fx(3, 0)}, 4608 - 320},  // tone portamento speed memory
  };
  for (const Case& c : cases) {
    SetUp();
    Build(Cell{0, 0, 0, 0, 0}, c.rows);
    Ticks(6 * (1 + static_cast<int>(c.rows.size())));
    EXPECT_EQ(Ch(0).period, c.period) << "first effect " << int(c.rows[0].effect) << " " << std::hex
                                      << int(c.rows[0].param);
  }
}

TEST_F(EffectRows, FinePortamentoUpHasNoLowerLimit) {
  Build(Cell{0, 0, 0, 0, 0});
  Ticks(6);
  Ch(0).period = 20;
  Put(0, 1, 0, Fx(0xE, 0x1F));
  Tick();
  EXPECT_EQ(Ch(0).period, 20 - 60);
}

TEST_F(EffectRows, NoteCutAndRetriggerNote) {
  Build(Fx(0xE, 0xC2));
  Ticks(2);
  EXPECT_GT(VoiceOf(0).volume, 0);
  Tick();
  EXPECT_EQ(Ch(0).volume, 0);
  EXPECT_EQ(VoiceOf(0).volume, 0);

  SetUp();
  Build(Fx(0xE, 0x93));
  Voice* first = Ch(0).voice;
  Ticks(3);
  EXPECT_EQ(Ch(0).voice, first);
  Tick();
  EXPECT_NE(Ch(0).voice, first);
}

TEST_F(Effects, InstrumentNumberResetsOscillatorsUnlessTheirControlKeepsThem) {
  struct Case {
    uint8_t control;  // E4y / E7y value for both nibbles
    bool reset;
  };
  for (Case c : {Case{0, true}, Case{3, true}, Case{4, false}, Case{7, false}}) {
    SetUp();
    MakeSong(1, {4});
    int instrument = AddInstrument();
    Put(0, 0, 0, Note(kC4, instrument, 0, 4, 0x44));
    Put(0, 1, 0, Note(kC4, instrument, 0, 0, 0));
    Start();
    Ch(0).waveControl = static_cast<uint8_t>(c.control | (c.control << 4));
    Ch(0).tremoloPos = 9;
    Ticks(7);
    EXPECT_EQ(Ch(0).vibratoPos, c.reset ? 0 : 24) << int(c.control);
    EXPECT_EQ(Ch(0).tremoloPos, c.reset ? 0 : 9) << int(c.control);
  }
}

TEST_F(Effects, WaveformControlSelectsTheOscillatorShape) {
  MakeSong(1, {4});
  Put(0, 0, 0, Fx(0xE, 0x42));
  Put(0, 1, 0, Fx(0xE, 0x71));
  Start();
  Ticks(7);
  EXPECT_EQ(Ch(0).waveControl, 0x12);
}

TEST(Oscillator, WaveformsAtFullScale) {
  struct Case {
    uint32_t waveform;
    uint8_t position;
    int32_t value;
  };
  const Case cases[] = {
      {0, 0, 0},    {0, 8, 90},    {0, 16, 127},   {0, 31, 12},  {0, 32, 0},    {0, 48, -127},
      {0, 63, -12}, {1, 0, 127},   {1, 31, 2},     {1, 32, -2},  {1, 63, -127}, {1, 16, 62},
      {2, 0, 127},  {2, 31, 127},  {2, 32, -127},  {3, 63, -127},
  };
  for (const Case& c : cases) {
    uint8_t position = c.position;
    EXPECT_EQ(Oscillate(&position, 5, 32, c.waveform), c.value) << c.waveform << " at " << int(c.position);
    EXPECT_EQ(position, (c.position + 5) % 64);
  }
  uint8_t position = 16;
  EXPECT_EQ(Oscillate(&position, 0, 15, 0), (127 * 15) >> 5);
  EXPECT_EQ(Oscillate(&position, 0, 15, 2) >> 1, 29);  // the vibrato's reach at depth 15
}

TEST(Oscillator, RampStaysWithinTheSquaresRangeAndChangesSignBetweenHalves) {
  for (uint8_t p = 0; p < 64; ++p) {
    uint8_t position = p;
    int32_t w = Oscillate(&position, 0, 32, 1);
    EXPECT_LE(w, 127);
    EXPECT_GE(w, -127);
    if (p < 32) {
      EXPECT_GT(w, 0) << int(p);
    } else {
      EXPECT_LT(w, 0) << int(p);
    }
  }
}

TEST_F(Effects, UnsupportedEffectNumbersDoNothing) {
  for (uint8_t effect : {18, 19, 22, 23, 24, 26, 28, 30, 31, 32, 34, 35, 200, 255}) {
    SetUp();
    MakeSong(1, {4});
    int instrument = AddInstrument();
    Put(0, 0, 0, Note(kC4, instrument, 0, effect, 0xFF));
    Start();
    Ticks(6);
    EXPECT_EQ(Ch(0).volume, 64) << int(effect);
    EXPECT_EQ(Ch(0).period, 4608) << int(effect);
    EXPECT_EQ(Ch(0).panning, 128) << int(effect);
    EXPECT_EQ(song().speed, 6) << int(effect);
  }
}

}  // namespace
