// FT2's rules for effects, the volume column, key-off, note range, panning
// and global volume, tick by tick on songs built in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "music/sequencer.h"
#include "music/song.h"
#include "tests/music/song_fixture.h"

namespace {

constexpr uint8_t kArpeggio = 0;
constexpr uint8_t kPortaUp = 1;
constexpr uint8_t kVibrato = 4;
constexpr uint8_t kE4 = 53;

class Ft2Rules : public SongTest {
 protected:
  // Channel 0 plays `rows` from row 0 (a note of 0 on row 0 becomes C-4 with
  // the instrument); one pattern of 16 rows, two channels.
  void Build(std::vector<Cell> rows, int speed = 6, SampleSpec spec = SampleSpec{}, bool linear = true) {
    MakeSong(2, {16}, linear, speed);
    instrument = AddInstrument(spec);
    if (rows.empty()) rows.push_back(Cell{});
    if (rows[0].note == 0) rows[0].note = kC4;
    if (rows[0].instrument == 0) rows[0].instrument = static_cast<uint8_t>(instrument);
    for (size_t i = 0; i < rows.size(); ++i) Put(0, static_cast<int>(i), 0, rows[i]);
    Start();
  }
  // Channel 0's periodDelta on each of the next `ticks` ticks.
  std::vector<int32_t> PeriodDeltas(int ticks) {
    std::vector<int32_t> out;
    for (int i = 0; i < ticks; ++i) {
      Tick();
      out.push_back(Ch(0).periodDelta);
    }
    return out;
  }
  int instrument = 0;
};

// The Amiga periods of every note a song reaches, finetune 0: 13.375 x
// 2^((132 - note) / 12), rounded to even (the arpeggio looks them up on
// every tick).
TEST(AmigaPeriods, EveryNoteFollowsTheFormula) {
  const Sample plain{};
  for (int note = -3; note <= 132; ++note) {
    const double exact = std::pow(2.0, static_cast<double>(132 - note) * static_cast<double>(0.083333336f)) * 13.375;
    EXPECT_EQ(AmigaPeriod(note, &plain), static_cast<int32_t>(std::nearbyint(exact))) << "note " << note;
  }
}

// +x is 4 semitones (256 period units), +y 7 (448).
TEST_F(Ft2Rules, ArpeggioFollowsTheTicksLeftInTheRow) {
  struct Case {
    int speed;
    std::vector<int32_t> deltas;
  };
  const int32_t b = 0, x = 256, y = 448;
  for (const Case& c : {Case{6, {b, y, x, b, y, x}}, Case{8, {b, x, b, y, x, b, y, x}},
                        Case{3, {b, y, x}}, Case{19, {b, y, y, b, b, y, x, b, y, x}}}) {
    SetUp();
    Build({Cell{0, 0, 0, kArpeggio, 0x47}}, c.speed);
    EXPECT_EQ(PeriodDeltas(static_cast<int>(c.deltas.size())), c.deltas) << "speed " << c.speed;
  }
}

TEST_F(Ft2Rules, ArpeggioAfterAPortamentoStartsFromTheNearestSemitone) {
  // Five ticks of 1-02 raise C-4 by 40 units, nearer to C#4 than to C-4:
  // the +7 of the next row is then G#4, 512 - 40 units above the slid pitch.
  Build({Cell{0, 0, 0, kPortaUp, 0x02}, Cell{0, 0, 0, kArpeggio, 0x47}});
  Ticks(6);
  EXPECT_EQ(PeriodDeltas(3), (std::vector<int32_t>{0, 512 - 40, 320 - 40}));
  // In the Amiga table the offsets are periods of the nearest note as well:
  // C-4 (1712) slid up by 40 is still nearer C-4 than C#4 (1616).
  SetUp();
  Build({Cell{0, 0, 0, kArpeggio, 0x10}}, 6, SampleSpec{}, false);
  EXPECT_EQ(PeriodDeltas(3), (std::vector<int32_t>{0, 0, 1616 - 1712}));
  SetUp();
  Build({Cell{0, 0, 0, kPortaUp, 0x02}, Cell{0, 0, 0, kArpeggio, 0x47}}, 6, SampleSpec{}, false);
  Ticks(6);
  const Sample plain{};
  EXPECT_EQ(PeriodDeltas(3), (std::vector<int32_t>{0, AmigaPeriod(48 + 7, &plain) - (1712 - 40),
                                                   AmigaPeriod(48 + 4, &plain) - (1712 - 40)}));
}

// The swing is (waveform x depth) / 32 units of 1/64 semitone, first down in
// pitch (periodDelta below 0 in the linear table).
TEST_F(Ft2Rules, VibratoSwingsByDepthOverThirtyTwoAndStartsDownwards) {
  struct Case {
    const char* what;
    std::vector<Cell> rows;
    int skip;  // ticks before the ones compared
    std::vector<int32_t> deltas;
  };
  const Cell vibrato84 = Cell{0, 0, 0, kVibrato, 0x84};
  for (const Case& c : {
           // Tick 0 plays the note; the steps begin on tick 1.
           Case{"4-88", {Cell{0, 0, 0, kVibrato, 0x88}}, 0, {0, 0, -45, -63, -45, 0}},
           Case{"4-8F", {Cell{0, 0, 0, kVibrato, 0x8F}}, 0, {0, 0, -84, -119, -84, 0}},
           // A row without a note holds the last swing on its first tick.
           Case{"held", {Cell{0, 0, 0, kVibrato, 0x48}, Cell{0, 0, 0, kVibrato, 0}}, 5, {-63, -63, -58}},
           // The volume column's B8 sets the depth, B0 keeps it, A4 the speed;
           // all three vibrate on the row's later ticks.
           Case{"B8", {vibrato84, Cell{0, 0, 0xB8, 0, 0}}, 7, {45, 63, 45, 0, -45}},
           Case{"B0", {vibrato84, Cell{0, 0, 0xB0, 0, 0}}, 7, {22, 31, 22, 0, -22}},
           Case{"A4", {vibrato84, Cell{0, 0, 0xA4, 0, 0}}, 7, {22, 29, 31, 29, 22}},
           // E41's ramp: lower and lower over the first half, then the top.
           Case{"ramp", {Cell{0, 0, 0, 14, 0x41}, Cell{0, 0, 0, kVibrato, 0x88}}, 6, {0, 0, -16, -32, -48, 63}},
       }) {
    SetUp();
    Build(c.rows);
    Ticks(c.skip);
    EXPECT_EQ(PeriodDeltas(static_cast<int>(c.deltas.size())), c.deltas) << c.what;
  }
  // In the Amiga table a lower pitch is a larger period.
  SetUp();
  Build({Cell{0, 0, 0, kVibrato, 0x88}}, 6, SampleSpec{}, false);
  EXPECT_EQ(PeriodDeltas(3), (std::vector<int32_t>{0, 0, 45}));
}

// 6x and 7x slide on ticks 1 ... S - 1; beside a note delay without note or
// instrument number they slide on every one of those ticks.
TEST_F(Ft2Rules, VolumeColumnSlidesSkipTheFirstTick) {
  struct Case {
    const char* what;
    std::vector<Cell> rows;
    int speed;
    int ticks;
    int32_t volume;
  };
  for (const Case& c : {
           Case{"65 at speed 2", {Cell{0, 0, 0x65, 0, 0}}, 2, 2, 64 - 5},
           Case{"72 at speed 2, two rows", {Cell{0, 0, 0x30, 0, 0}, Cell{0, 0, 0x72, 0, 0}}, 2, 4, 32 + 2},
           Case{"62 beside ED3", {Cell{}, Cell{0, 0, 0x62, 14, 0xD3}}, 6, 12, 64 - 10},
       }) {
    SetUp();
    Build(c.rows, c.speed);
    Ticks(c.ticks);
    EXPECT_EQ(Ch(0).volume, c.volume) << c.what;
  }
}

// E5x: the note on its row plays at finetune (x - 8) x 16 instead of its
// sample's; the sample and the notes after it keep the sample's own.
TEST_F(Ft2Rules, SetFinetuneTunesTheNoteOnItsRow) {
  struct Case {
    uint8_t param;
    int8_t sampleFinetune;
    bool linear;
    int32_t period;
  };
  for (const Case& c : {Case{0x50, 0, true, 4608 + 64}, Case{0x58, 50, true, 4608}, Case{0x5F, 0, true, 4608 - 56},
                        Case{0x54, -20, true, 4608 + 32}, Case{0x50, 0, false, 1814}, Case{0x58, 64, false, 1712}}) {
    SetUp();
    Build({Cell{0, 0, 0, 14, c.param}, Cell{}}, 6, SampleSpec{.finetune = c.sampleFinetune}, c.linear);
    Put(0, 1, 1, Cell{kC4, static_cast<uint8_t>(instrument), 0, 0, 0});
    Start();
    Tick();
    EXPECT_EQ(Ch(0).period, c.period) << "E" << std::hex << int(c.param);
    EXPECT_EQ(SampleOf(instrument)->finetune, c.sampleFinetune);
    Ticks(6);
    if (c.linear) {
      EXPECT_EQ(Ch(1).period, 4608 - c.sampleFinetune / 2) << "E" << std::hex << int(c.param);
    }
  }
}

// Kxx on an instrument with a volume envelope: released on tick xx, whose
// fade-out step already counts; without one the note is cut then.
TEST_F(Ft2Rules, KeyOffEffectFadesFromItsOwnTick) {
  struct Case {
    uint8_t param;
    bool envelope;
    std::vector<int32_t> fadeout;  // on ticks 0 ... 5
    std::vector<int32_t> volume;
  };
  const int32_t f = 65536, d = 0x400;
  for (const Case& c : {Case{0x03, true, {f, f, f, f - d, f - 2 * d, f - 3 * d}, {64, 64, 64, 64, 64, 64}},
                        Case{0x01, true, {f, f - d, f - 2 * d, f - 3 * d, f - 4 * d, f - 5 * d}, {64, 64, 64, 64, 64, 64}},
                        Case{0x03, false, {f, f, f, f, f - d, f - 2 * d}, {64, 64, 64, 0, 0, 0}}}) {
    SetUp();
    Build({Cell{0, 0, 0, 20, c.param}});
    Instrument& ins = InstrumentAt(instrument);
    ins.fadeout = d;
    if (c.envelope) {
      ins.volEnvelope[0] = {0, 64};
      ins.volEnvelope[1] = {100, 64};
      ins.numVolPoints = 2;
      ins.volType = 1;
    }
    std::vector<int32_t> fadeout, volume;
    for (int tick = 0; tick < 6; ++tick) {
      Tick();
      fadeout.push_back(Ch(0).fadeoutVolume);
      volume.push_back(Ch(0).volume);
    }
    EXPECT_EQ(fadeout, c.fadeout) << "K" << int(c.param) << (c.envelope ? " with" : " without") << " envelope";
    EXPECT_EQ(volume, c.volume) << "K" << int(c.param) << (c.envelope ? " with" : " without") << " envelope";
  }
}

// A volume-column tone portamento beside 3xx: the column's speed (x x 16)
// is kept and each column slides once per tick. C-4 to E-4 is 256 units.
TEST_F(Ft2Rules, VolumeColumnPortamentoSpeedWinsBesideThreeXX) {
  struct Case {
    const char* what;
    Cell cell;
    std::vector<int32_t> periods;  // on ticks 1 ... 4 of the second row
  };
  const int32_t c4 = 4608;
  for (const Case& c : {Case{"F1 beside 3-08", Cell{kE4, 0, 0xF1, 3, 0x08}, {c4 - 128, c4 - 256, c4 - 256, c4 - 256}},
                        Case{"F0 beside 3-08", Cell{kE4, 0, 0xF0, 3, 0x08}, {c4 - 64, c4 - 128, c4 - 192, c4 - 256}},
                        Case{"F1 alone", Cell{kE4, 0, 0xF1, 0, 0}, {c4 - 64, c4 - 128, c4 - 192, c4 - 256}},
                        Case{"3-08 alone", Cell{kE4, 0, 0, 3, 0x08}, {c4 - 32, c4 - 64, c4 - 96, c4 - 128}}}) {
    SetUp();
    Build({Cell{}, c.cell});
    Ticks(7);
    std::vector<int32_t> periods;
    for (int tick = 0; tick < 4; ++tick) {
      Tick();
      periods.push_back(Ch(0).period);
    }
    EXPECT_EQ(periods, c.periods) << c.what;
  }
}

// A key-off with an instrument number under a note delay: on the delay's
// tick the number resets the volume from the sounding note's sample (not the
// named instrument's), a note without a volume envelope sounds on, and the
// next delayed note keeps that volume.
TEST_F(Ft2Rules, DelayedKeyOffWithInstrumentNumberKeepsTheNote) {
  struct Case {
    const char* what;
    int keyOffInstrument;  // 1: the sounding note's, 2: another
    std::vector<int32_t> volumes;  // after ticks 2, 6, 8, 14 and 17
  };
  for (const Case& c : {Case{"same instrument", 1, {16, 16, 48, 48, 48}},
                        Case{"another instrument", 2, {16, 16, 48, 48, 48}}}) {
    SetUp();
    Build({Cell{0, 0, 0x20, 0, 0}}, 6, SampleSpec{.volume = 48});
    AddInstrument(SampleSpec{.volume = 24});
    Put(0, 1, 0, Cell{kKeyOff, static_cast<uint8_t>(c.keyOffInstrument), 0, 14, 0xD2});
    Put(0, 2, 0, Cell{kE4, 0, 0, 14, 0xD2});
    Start();
    std::vector<int32_t> volumes;
    for (int tick = 0; tick < 18; ++tick) {
      Tick();
      if (tick == 2 || tick == 6 || tick == 8 || tick == 14 || tick == 17) volumes.push_back(Ch(0).volume);
    }
    EXPECT_EQ(volumes, c.volumes) << c.what;
    EXPECT_GT(VoiceOf(0).volume, 0) << c.what;
  }
}

// A note that with its sample's relative note lies above A#9 or below C-0
// is no note: the old one keeps its pitch and voice, while the instrument
// number still resets the volume.
TEST_F(Ft2Rules, NotesOutOfRangeLeaveTheOldNotePlaying) {
  struct Case {
    uint8_t note;
    int8_t relativeNote;
    bool plays;
  };
  for (const Case& c : {Case{96, 30, false}, Case{89, 30, true}, Case{90, 30, false}, Case{13, -12, true},
                        Case{12, -12, false}, Case{1, 0, true}, Case{96, 23, true}, Case{96, 24, false}}) {
    SetUp();
    Build({Cell{0, 0, 0x20, 0, 0}});
    int other = AddInstrument(SampleSpec{.relativeNote = c.relativeNote});
    Put(0, 1, 0, Cell{c.note, static_cast<uint8_t>(other), 0, 0, 0});
    Start();
    Ticks(6);
    const Voice* before = Ch(0).voice;
    Tick();
    const std::string what = "note " + std::to_string(c.note) + " relative " + std::to_string(c.relativeNote);
    EXPECT_EQ(Ch(0).voice != before, c.plays) << what;
    if (!c.plays) {
      EXPECT_EQ(Ch(0).period, 4608) << what;
      EXPECT_EQ(Ch(0).note, kC4 - 1) << what;
    } else {
      EXPECT_EQ(Ch(0).period, 7680 - 64 * (c.note - 1 + c.relativeNote)) << what;
    }
    EXPECT_EQ(Ch(0).volume, 64) << what;
  }
}

// Beside a tone portamento the range is judged with the sounding sample's
// relative note, which the portamento's target takes.
TEST_F(Ft2Rules, TonePortamentoTargetJudgedWithTheSoundingSample) {
  Build({Cell{}});
  int high = AddInstrument(SampleSpec{.relativeNote = 40});
  Put(0, 1, 0, Cell{90, static_cast<uint8_t>(high), 0, 3, 0x20});
  Start();
  Ticks(8);
  EXPECT_EQ(Ch(0).portaTarget, 7680 - 64 * 89);
  EXPECT_EQ(Ch(0).period, 4608 - 128);
}

// Equal-power panning: each side gets sqrt(its share / 256) of the volume.
TEST_F(Ft2Rules, PanningFollowsTheSquareRootLaw) {
  struct Case {
    uint8_t panning;
    int32_t left, right;
  };
  for (const Case& c : {Case{0, 127, 0}, Case{64, 110, 64}, Case{128, 90, 90}, Case{192, 64, 110},
                        Case{255, 8, 127}}) {
    SetUp();
    Build({Cell{}}, 6, SampleSpec{.panning = c.panning});
    Tick();
    EXPECT_EQ(VoiceOf(0).targetLeft, c.left) << "panning " << int(c.panning);
    EXPECT_EQ(VoiceOf(0).targetRight, c.right) << "panning " << int(c.panning);
  }
}

// A centred voice is the same on both sides on every tick, also while a
// volume envelope (and a flat panning envelope) shapes it.
TEST_F(Ft2Rules, CentredVoiceIsEqualOnBothSides) {
  for (bool envelopes : {false, true}) {
    SetUp();
    Build({Cell{0, 0, 0, 0xA, 0x01}, Cell{0, 0, 0, 0xA, 0x01}, Cell{0, 0, 0, 0xA, 0x01}});
    if (envelopes) {
      Instrument& ins = InstrumentAt(instrument);
      ins.volEnvelope[0] = {0, 64};
      ins.volEnvelope[1] = {17, 0};
      ins.numVolPoints = 2;
      ins.volType = 1;
      ins.panEnvelope[0] = {0, 32};
      ins.panEnvelope[1] = {17, 32};
      ins.numPanPoints = 2;
      ins.panType = 1;
    }
    for (int tick = 0; tick < 18; ++tick) {
      Tick();
      EXPECT_EQ(VoiceOf(0).targetLeft, VoiceOf(0).targetRight) << "tick " << tick << (envelopes ? " enveloped" : "");
    }
  }
}

// Rxy counts on across rows and pattern-delay repeats: at speed 5, R03
// retriggers every third tick from the note on, not at tick 3 of each row.
TEST_F(Ft2Rules, MultiRetrigCountsTicksAcrossRows) {
  struct Case {
    const char* what;
    Cell delay;  // channel 1 on row 1
    std::vector<int> ticks;
  };
  for (const Case& c : {Case{"plain", Cell{}, {3, 6, 9, 12, 15, 18}},
                        Case{"pattern delay on row 1", Cell{0, 0, 0, 14, 0xE1}, {3, 6, 9, 12, 15, 18}}}) {
    SetUp();
    Build({Cell{0, 0, 0, 0x1B, 0x03}, Cell{0, 0, 0, 0x1B, 0}, Cell{0, 0, 0, 0x1B, 0}, Cell{0, 0, 0, 0x1B, 0},
           Cell{0, 0, 0, 0x1B, 0}},
          5);
    Put(0, 1, 1, c.delay);
    Start();
    std::vector<int> ticks;
    for (int tick = 0; tick < 20; ++tick) {
      Tick();
      if (tick > 0 && (Ch(0).flags & UPDATE_TRIGGER)) ticks.push_back(tick);
    }
    EXPECT_EQ(ticks, c.ticks) << c.what;
  }
  // A new note starts the count again.
  SetUp();
  Build({Cell{0, 0, 0, 0x1B, 0x03}, Cell{kC4, 0, 0, 0x1B, 0}}, 5);
  std::vector<int> ticks;
  for (int tick = 0; tick < 10; ++tick) {
    Tick();
    if (Ch(0).flags & UPDATE_TRIGGER) ticks.push_back(tick);
  }
  EXPECT_EQ(ticks, (std::vector<int>{0, 3, 5, 8}));
}

// Amiga table: the fine slides up too; from C-7 (period 214) E1F (60 a
// row) passes the smallest period on the fourth row, X1F (15) on the 15th.
TEST_F(Ft2Rules, AmigaFinePortamentoPastTheSmallestPeriodSilences) {
  struct Case {
    Cell slide;
    int rows;  // rows of it before the voice is silent
  };
  for (const Case& c : {Case{Cell{0, 0, 0, 14, 0x1F}, 4}, Case{Cell{0, 0, 0, 0x21, 0x1F}, 15}}) {
    SetUp();
    std::vector<Cell> rows = {Cell{85, 0, 0, c.slide.effect, c.slide.param}};
    for (int row = 1; row < 16; ++row) rows.push_back(c.slide);
    Build(rows, 1, SampleSpec{}, false);
    int silentFrom = -1;
    for (int tick = 0; tick < 16 && silentFrom < 0; ++tick) {
      Tick();
      if (VoiceOf(0).volume == 0) silentFrom = tick;
    }
    EXPECT_EQ(silentFrom, c.rows - 1) << "effect " << int(c.slide.effect);
  }
}

// Amiga table: 1-04 from C-6 (period 428, 16 a tick) passes the smallest
// period on tick 32; the voice stays silent through 2xx until a new note.
TEST_F(Ft2Rules, AmigaPortamentoPastTheSmallestPeriodSilences) {
  for (bool linear : {false, true}) {
    SetUp();
    std::vector<Cell> rows = {Cell{73, 0, 0, kPortaUp, 0x04}};
    for (int row = 1; row < 8; ++row) rows.push_back(Cell{0, 0, 0, kPortaUp, 0x04});
    for (int row = 8; row < 12; ++row) rows.push_back(Cell{0, 0, 0, 2, 0x40});
    rows.push_back(Cell{kC4, 1, 0, 0, 0});
    Build(rows, 6, SampleSpec{}, linear);
    std::vector<int> silent;
    for (int tick = 0; tick < 80; ++tick) {
      Tick();
      if (VoiceOf(0).volume == 0) silent.push_back(tick);
    }
    std::vector<int> expected;
    if (!linear) {
      for (int tick = 32; tick < 72; ++tick) expected.push_back(tick);
    }
    EXPECT_EQ(silent, expected) << (linear ? "linear" : "Amiga");
  }
}

// Gxx and Hxy on channel 1 are heard at once on channel 0 (processed
// before it); Hxy slides on ticks 1 ... S-1, up before down, also from 0.
TEST_F(Ft2Rules, GlobalVolumeIsHeardAtOnceOnEveryChannel) {
  struct Case {
    const char* what;
    Cell first, second;  // channel 1 on rows 0 and 1
    std::vector<int32_t> volumes;  // channel 0's voice on the second row's ticks
  };
  for (const Case& c : {Case{"G20", Cell{}, Cell{0, 0, 0, 16, 0x20}, {63, 63, 63, 63, 63, 63}},
                        Case{"H01", Cell{}, Cell{0, 0, 0, 17, 0x01}, {127, 125, 123, 121, 119, 117}},
                        Case{"H21", Cell{}, Cell{0, 0, 0, 17, 0x21}, {127, 127, 127, 127, 127, 127}},
                        Case{"H10 from G00", Cell{0, 0, 0, 16, 0x00}, Cell{0, 0, 0, 17, 0x10}, {0, 1, 3, 5, 7, 9}},
                        // Within 0 ... 64: G50 is 64, a slide below 0 stops there.
                        Case{"H04 after G50", Cell{0, 0, 0, 16, 0x50}, Cell{0, 0, 0, 17, 0x04}, {127, 119, 111, 103, 95, 87}},
                        Case{"H20 after H0F", Cell{0, 0, 0, 17, 0x0F}, Cell{0, 0, 0, 17, 0x20}, {0, 3, 7, 11, 15, 19}}}) {
    SetUp();
    Build({Cell{}});
    Put(0, 0, 1, c.first);
    Put(0, 1, 1, c.second);
    Start();
    Ticks(6);
    std::vector<int32_t> volumes;
    for (int tick = 0; tick < 6; ++tick) {
      Tick();
      volumes.push_back(VoiceOf(0).volume);
    }
    EXPECT_EQ(volumes, c.volumes) << c.what;
  }
}

// Tremolo swings the voice's volume only: the row after it plays at the
// stored volume, and a slide there starts from it.
TEST_F(Ft2Rules, TremoloLeavesTheStoredVolume) {
  struct Case {
    const char* what;
    Cell next;
    int32_t volume;  // stored after the next row's first tick
    int32_t voice;
  };
  for (const Case& c : {Case{"no effect", Cell{}, 32, 63}, Case{"A02", Cell{0, 0, 0, 0xA, 0x02}, 32, 63},
                        Case{"EA2", Cell{0, 0, 0, 14, 0xA2}, 34, 67}}) {
    SetUp();
    Build({Cell{0, 0, 0, 7, 0x48}, c.next}, 6, SampleSpec{.volume = 32});
    Ticks(6);
    EXPECT_NE(Ch(0).volumeDelta, 0) << c.what;  // the tremolo swung
    Tick();
    EXPECT_EQ(Ch(0).volume, c.volume) << c.what;
    EXPECT_EQ(VoiceOf(0).volume, c.voice) << c.what;
  }
}

// A tremolo row without a note holds the last swing on its first tick.
TEST_F(Ft2Rules, TremoloHoldsItsSwingOnTheNextRowsFirstTick) {
  Build({Cell{0, 0, 0, 7, 0x48}, Cell{0, 0, 0, 7, 0}});
  Ticks(6);
  const int32_t last = Ch(0).volumeDelta;
  EXPECT_EQ(last, 31);  // sine position 16, depth 8
  Tick();
  EXPECT_EQ(Ch(0).volumeDelta, last);
  EXPECT_EQ(Ch(0).volume, 64);
}

}  // namespace
