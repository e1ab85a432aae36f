// Releases, note delays, tremor and instrument numbers as the trackers play
// them, which stored modules rely on.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "music/sequencer.h"
#include "music/song.h"
#include "tests/music/song_fixture.h"

namespace {

constexpr uint8_t kExtended = 0xE;
constexpr uint8_t kKeyOffEffect = 20;
constexpr uint8_t kTremor = 29;

class TrackerBehaviour : public SongTest {
 protected:
  static void Shape(Instrument& instrument, std::initializer_list<EnvelopePoint> points, uint8_t type,
                    uint8_t sustain = 0) {
    int i = 0;
    for (EnvelopePoint p : points) instrument.volEnvelope[i++] = p;
    instrument.numVolPoints = static_cast<uint8_t>(points.size());
    instrument.volType = type;
    instrument.volSustain = sustain;
  }
  // The voice volume on each of the next `ticks` ticks.
  std::vector<int32_t> VoiceVolumes(int ticks) {
    std::vector<int32_t> volumes;
    for (int i = 0; i < ticks; ++i) {
      Tick();
      volumes.push_back(VoiceOf(0).volume);
    }
    return volumes;
  }
};

TEST_F(TrackerBehaviour, ReleaseWithoutEnvelopeSilencesUntilAVolumeBringsItBackFading) {
  MakeSong(1, {4});
  int instrument = AddInstrument();
  InstrumentAt(instrument).fadeout = 0x800;
  Put(0, 0, 0, Note(kC4, instrument));
  Put(0, 1, 0, Note(kKeyOff));
  Put(0, 2, 0, Cell{0, 0, 0x30, 0, 0});  // volume 32
  Start();
  Ticks(7);
  EXPECT_EQ(Ch(0).keyOff, 1);
  EXPECT_EQ(Ch(0).volume, 0);
  EXPECT_EQ(VoiceOf(0).volume, 0);
  Ticks(5);
  EXPECT_EQ(VoiceOf(0).volume, 0);
  Tick();  // row 2: the fade-out has run for 7 ticks
  EXPECT_EQ(Ch(0).fadeoutVolume, 65536 - 7 * 0x800);
  EXPECT_EQ(VoiceOf(0).volume, 49);  // 32 x 255 x 64 x 64 x 51200 / 2^35
}

TEST_F(TrackerBehaviour, KeyOffZeroWithAnInstrumentNumberResetsOnlyTheVolumes) {
  MakeSong(1, {4});
  SampleSpec spec;
  spec.volume = 50;
  int instrument = AddInstrument(spec);
  Shape(InstrumentAt(instrument), {{0, 64}, {10, 0}}, 1);
  Put(0, 0, 0, Note(kC4, instrument, 0x20));
  Put(0, 1, 0, Note(0, instrument, 0, kKeyOffEffect, 0));
  Start();
  Ticks(7);
  EXPECT_EQ(Ch(0).volume, 50);
  EXPECT_EQ(Ch(0).keyOff, 1);
  // The envelope ran on through its seventh tick: 64 - 6 x 6.4, in 16.16.
  EXPECT_EQ(Ch(0).volEnvTick, 7);
  EXPECT_EQ(Ch(0).volEnvLevel, 25);
}

TEST_F(TrackerBehaviour, DelayedNoteStartsAtItsEnvelopesFirstLevel) {
  MakeSong(1, {4});
  int instrument = AddInstrument();
  Shape(InstrumentAt(instrument), {{0, 8}, {16, 64}}, 1);
  Put(0, 0, 0, Note(kC4, instrument, 0, kExtended, 0xD3));
  Start();
  Ticks(4);
  EXPECT_EQ(VoiceOf(0).sample, SampleOf(instrument));
  EXPECT_EQ(Ch(0).volEnvLevel, 8);
  EXPECT_EQ(VoiceOf(0).volume, 15);  // 64 x 255 x 64 x 8 x 65536 / 2^35
  Tick();
  EXPECT_EQ(Ch(0).volEnvLevel, 11);  // 8 + 56 / 16, in 16.16
}

TEST_F(TrackerBehaviour, ReleasedNoteFadesOnUntilTheDelayedNoteStarts) {
  MakeSong(1, {4});
  int instrument = AddInstrument();
  Shape(InstrumentAt(instrument), {{0, 64}, {50, 64}}, 1);
  InstrumentAt(instrument).fadeout = 0x1000;
  Put(0, 0, 0, Note(kC4, instrument, 0, kKeyOffEffect, 1));
  Put(0, 1, 0, Note(kC4, instrument, 0, kExtended, 0xD4));
  Start();
  Ticks(6);
  Voice* released = Ch(0).voice;
  std::vector<int32_t> fading = VoiceVolumes(4);
  for (size_t i = 1; i < fading.size(); ++i) EXPECT_LT(fading[i], fading[i - 1]) << "tick " << i;
  EXPECT_EQ(Ch(0).voice, released);
  Tick();  // tick 4: the new note, at full volume
  EXPECT_NE(Ch(0).voice, released);
  EXPECT_EQ(Ch(0).fadeoutVolume, 65536);
  EXPECT_EQ(VoiceOf(0).volume, 127);
}

TEST_F(TrackerBehaviour, DelayedKeyOffCutsWithoutEnvelopeAndRestartsAnEnvelope) {
  // Without a volume envelope the delayed key-off silences the note; with
  // one, the envelope starts again from its first point and holds at its
  // sustain point, not released.
  for (bool envelope : {false, true}) {
    SetUp();
    MakeSong(1, {4});
    int instrument = AddInstrument();
    if (envelope) Shape(InstrumentAt(instrument), {{0, 48}, {10, 0}}, 3, 0);
    Put(0, 0, 0, Note(kC4, instrument));
    Put(0, 1, 0, Note(kKeyOff, 0, 0, kExtended, 0xD2));
    Start();
    Ticks(6 + 2);
    EXPECT_EQ(VoiceOf(0).volume, envelope ? 95 : 127) << envelope;  // before the delay
    Tick();
    EXPECT_EQ(Ch(0).keyOff, 0) << envelope;
    EXPECT_EQ(VoiceOf(0).volume, envelope ? 95 : 0) << envelope;
    Ticks(8);
    EXPECT_EQ(VoiceOf(0).volume, envelope ? 95 : 0) << envelope;
  }
}

TEST_F(TrackerBehaviour, DelayedNoteResetsVolumeAndPanningOnlyWithAnInstrumentNumber) {
  MakeSong(1, {4});
  SampleSpec spec;
  spec.panning = 200;
  int instrument = AddInstrument(spec);
  Put(0, 0, 0, Note(kC4, instrument, 0x30, 8, 0x40));  // volume 32, panning 64
  Put(0, 1, 0, Note(kC4, 0, 0, kExtended, 0xD2));
  Put(0, 2, 0, Note(kC4, instrument, 0, kExtended, 0xD2));
  Start();
  Ticks(6 + 3);
  EXPECT_EQ(Ch(0).volume, 32);
  EXPECT_EQ(Ch(0).panning, 0x40);
  Ticks(6);
  EXPECT_EQ(Ch(0).volume, 64);
  EXPECT_EQ(Ch(0).panning, 200);
}

TEST_F(TrackerBehaviour, DelayedNoteOfAnotherInstrumentTakesItsSampleAndPitch) {
  MakeSong(1, {4});
  int first = AddInstrument();
  SampleSpec octave;
  octave.relativeNote = 12;
  int second = AddInstrument(octave);
  Put(0, 0, 0, Note(kC4, first));
  Put(0, 1, 0, Note(kC4, second, 0, kExtended, 0xD2));
  Start();
  Ticks(6 + 2);
  EXPECT_EQ(VoiceOf(0).sample, SampleOf(first));
  EXPECT_EQ(Ch(0).period, 4608);
  Tick();
  EXPECT_EQ(VoiceOf(0).sample, SampleOf(second));
  EXPECT_EQ(Ch(0).period, 4608 - 12 * 64);  // C-5 in the linear table
}

TEST_F(TrackerBehaviour, TremorSilenceOutlastsTheTremorUntilAVolumeIsSet) {
  // T12 sounds on ticks 1 and 2 and is silent from tick 3; the rows after it
  // stay silent, a volume slide included, until the volume column sets one.
  MakeSong(1, {8});
  int instrument = AddInstrument();
  Put(0, 0, 0, Note(kC4, instrument, 0, kTremor, 0x12));
  Put(0, 2, 0, Fx(0xA, 0x01));
  Put(0, 3, 0, Cell{0, 0, 0x30, 0, 0});
  Start();
  std::vector<int32_t> volumes = VoiceVolumes(19);
  std::vector<int> sounding;
  for (int32_t v : volumes) sounding.push_back(v > 0 ? 1 : 0);
  EXPECT_EQ(sounding, (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(TrackerBehaviour, NoteCutZeroCutsOnTheRowsFirstTick) {
  MakeSong(1, {4});
  int instrument = AddInstrument();
  Put(0, 0, 0, Note(kC4, instrument, 0, kExtended, 0xC0));
  Start();
  Tick();
  EXPECT_EQ(Ch(0).volume, 0);
  EXPECT_EQ(VoiceOf(0).volume, 0);
}

TEST_F(TrackerBehaviour, InstrumentNumberAloneRestartsTheSoundingInstrument) {
  // The number chooses the next note's instrument; until that note the
  // sounding one restarts its envelope, with its own sample's volume.
  MakeSong(1, {4});
  int sounding = AddInstrument();
  Shape(InstrumentAt(sounding), {{0, 64}, {10, 0}}, 1);
  SampleSpec quiet;
  quiet.volume = 20;
  int next = AddInstrument(quiet);
  Put(0, 0, 0, Note(kC4, sounding, 0x30));
  Put(0, 1, 0, Note(0, next));
  Put(0, 2, 0, Note(kC4));
  Start();
  Ticks(7);
  EXPECT_EQ(Ch(0).volume, 64);
  EXPECT_EQ(Ch(0).volEnvLevel, 64);
  EXPECT_EQ(Ch(0).volEnvTick, 1);
  EXPECT_EQ(Ch(0).instrument, next - 1);
  EXPECT_EQ(Ch(0).noteInstrument, sounding - 1);
  Ticks(6);
  EXPECT_EQ(VoiceOf(0).sample, SampleOf(next));
  EXPECT_EQ(Ch(0).noteInstrument, next - 1);
}

// Where xmp and openmpt123 part ways, FT2's rules.

TEST_F(TrackerBehaviour, KeyOffBesideAVolumeColumnPortamentoIsDropped) {
  // With or without a note, the portamento runs and the note is not
  // released: the sustain holds. (Both peers release it.)
  for (uint8_t note : {uint8_t{kC4 + 4}, uint8_t{0}}) {
    SetUp();
    MakeSong(1, {4});
    int instrument = AddInstrument();
    Shape(InstrumentAt(instrument), {{0, 64}, {4, 32}, {8, 0}}, 3, 1);
    Put(0, 0, 0, Note(kC4, instrument));
    Put(0, 1, 0, Note(note, 0, 0xF1, kKeyOffEffect, 0));
    Start();
    Ticks(6 + 6);
    EXPECT_EQ(Ch(0).keyOff, 0) << int(note);
    EXPECT_EQ(Ch(0).volEnvLevel, 32) << int(note);
    EXPECT_EQ(Ch(0).period, note != 0 ? 4608 - 4 * 64 : 4608) << int(note);  // at E-4
  }
}

TEST_F(TrackerBehaviour, NoteDelayCountsWithinEachRepeatOfAPatternDelay) {
  // ED2 beside EE1 at speed 6 starts the note on ticks 2 and 8 (as
  // openmpt123 does; xmp only on tick 2); ED6 never starts it.
  struct Case {
    uint8_t delay;
    std::vector<int> starts;
  };
  for (const Case& c : {Case{0xD2, {2, 8}}, Case{0xD6, {}}}) {
    SetUp();
    MakeSong(2, {4});
    int instrument = AddInstrument();
    Put(0, 0, 0, Note(kC4, instrument, 0, kExtended, c.delay));
    Put(0, 0, 1, Fx(kExtended, 0xE1));
    Start();
    std::vector<int> starts;
    const Sample* playing = nullptr;
    Voice* voice = nullptr;
    for (int tick = 0; tick < 12; ++tick) {
      Tick();
      if (Ch(0).voice != voice || VoiceOf(0).sample != playing) {
        if (VoiceOf(0).sample != nullptr) starts.push_back(tick);
        voice = Ch(0).voice;
        playing = VoiceOf(0).sample;
      }
    }
    EXPECT_EQ(starts, c.starts) << int(c.delay);
  }
}

TEST_F(TrackerBehaviour, DelayWithoutANoteAfterAPortamentoRestartsTheLatchedNote) {
  // The portamento's target is not latched: the delayed start plays C-4 again
  // (as xmp does; openmpt123 plays the target).
  MakeSong(1, {4});
  int instrument = AddInstrument();
  Put(0, 0, 0, Note(kC4, instrument));
  Put(0, 1, 0, Note(kC4 + 4, 0, 0, 3, 0x40));
  Put(0, 2, 0, Fx(kExtended, 0xD2));
  Start();
  Ticks(12);
  EXPECT_EQ(Ch(0).period, 4608 - 4 * 64);
  Ticks(3);
  EXPECT_EQ(Ch(0).period, 4608);
  EXPECT_EQ(Ch(0).note, kC4 - 1);
}

TEST_F(TrackerBehaviour, EnvelopePositionMovesThePanningEnvelopeWithTheVolumeSustainFlag) {
  // L20 moves the panning envelope too when the volume envelope's sustain
  // flag is set (as openmpt123 does; xmp always moves it).
  for (uint8_t volType : {uint8_t{3}, uint8_t{1}}) {
    SetUp();
    MakeSong(1, {4});
    int instrument = AddInstrument();
    Instrument& in = InstrumentAt(instrument);
    Shape(in, {{0, 64}, {200, 64}}, volType, 1);
    in.panEnvelope[0] = {0, 0};
    in.panEnvelope[1] = {64, 64};
    in.numPanPoints = 2;
    in.panType = 1;
    Put(0, 0, 0, Note(kC4, instrument, 0, 21, 0x20));
    Start();
    Tick();
    EXPECT_EQ(Ch(0).panEnvLevel, volType == 3 ? 32 : 0) << int(volType);
    Tick();
    EXPECT_EQ(Ch(0).panEnvLevel, volType == 3 ? 33 : 1) << int(volType);
  }
}

TEST_F(TrackerBehaviour, EnvelopePositionOntoASustainPointHoldsUntilTheRelease) {
  // L00 onto a sustain at point 0, L04 onto one at point 1.
  for (uint8_t sustain : {uint8_t{0}, uint8_t{1}}) {
    SetUp();
    MakeSong(1, {4});
    int instrument = AddInstrument();
    Shape(InstrumentAt(instrument), {{0, 16}, {4, 48}, {12, 0}}, 3, sustain);
    Put(0, 0, 0, Note(kC4, instrument, 0, 21, sustain == 0 ? 0 : 4));
    Put(0, 2, 0, Note(kKeyOff));
    Start();
    std::vector<int32_t> levels;
    for (int tick = 0; tick < 14; ++tick) {
      Tick();
      levels.push_back(Ch(0).volEnvLevel);
    }
    int32_t held = sustain == 0 ? 16 : 48;
    for (int tick = 0; tick < 12; ++tick) EXPECT_EQ(levels[tick], held) << int(sustain) << " tick " << tick;
    EXPECT_NE(levels[13], held) << int(sustain);  // released on tick 12
  }
}

TEST_F(TrackerBehaviour, NoteOffWithAnInstrumentNumberResetsOnlyTheVolumes) {
  // The envelope runs on from where it was, released (as openmpt123 does;
  // xmp restarts it).
  MakeSong(1, {4});
  SampleSpec spec;
  spec.volume = 40;
  int instrument = AddInstrument(spec);
  Shape(InstrumentAt(instrument), {{0, 64}, {30, 4}}, 1);
  Put(0, 0, 0, Note(kC4, instrument, 0x20));
  Put(0, 1, 0, Note(kKeyOff, instrument));
  Start();
  Ticks(7);
  EXPECT_EQ(Ch(0).keyOff, 1);
  EXPECT_EQ(Ch(0).volume, 40);
  EXPECT_EQ(Ch(0).volEnvTick, 7);
}

}  // namespace
