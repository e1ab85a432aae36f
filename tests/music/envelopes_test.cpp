// Envelopes, fade-out, auto-vibrato and the set-envelope-position effect.
#include "music/envelopes.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "music/sequencer.h"
#include "music/song.h"
#include "tests/music/song_fixture.h"

namespace {

class Envelopes : public SongTest {
 protected:
  // One channel, speed `speed`, a C-4 of a new instrument on row 0 (with
  // `effect` and `param`), more cells on the rows given; returns the
  // instrument to shape before Start.
  Instrument& Build(int speed, uint8_t effect = 0, uint8_t param = 0) {
    MakeSong(1, {32}, true, speed);
    number = AddInstrument();
    Put(0, 0, 0, Note(kC4, number, 0, effect, param));
    return InstrumentAt(number);
  }
  static void Shape(Instrument& instrument, std::initializer_list<EnvelopePoint> points, uint8_t type) {
    int i = 0;
    for (EnvelopePoint p : points) instrument.volEnvelope[i++] = p;
    instrument.numVolPoints = static_cast<uint8_t>(points.size());
    instrument.volType = type;
  }
  std::vector<int32_t> Levels(int ticks) {
    std::vector<int32_t> levels;
    for (int i = 0; i < ticks; ++i) {
      Tick();
      levels.push_back(Ch(0).volEnvLevel);
    }
    return levels;
  }
  int number = 0;
};

const std::vector<int32_t> kFall = {64, 60, 57, 54, 51, 48, 44, 41, 38, 35, 32,
                                    28, 25, 22, 19, 16, 12, 9,  6,  3,  0};

std::vector<int32_t> Join(std::vector<int32_t> a, const std::vector<int32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(Envelopes, PlainEnvelopeFollowsItsLinesAndStopsAtTheLastPoint) {
  Shape(Build(31), {{0, 64}, {10, 32}, {20, 0}}, 1);
  Start();
  EXPECT_EQ(Levels(25), Join(kFall, {0, 0, 0, 0}));
  EXPECT_EQ(Ch(0).volEnvDone, 1);
  EXPECT_EQ(Ch(0).volEnvSlope, -209715);
}

TEST_F(Envelopes, SustainHoldsUntilTheRelease) {
  Instrument& instrument = Build(15);
  Shape(instrument, {{0, 64}, {10, 32}, {20, 0}}, 1 | 2);
  instrument.volSustain = 1;
  Put(0, 1, 0, Note(kKeyOff));
  Start();
  std::vector<int32_t> expected(kFall.begin(), kFall.begin() + 11);  // ticks 0 ... 10
  expected.insert(expected.end(), {32, 32, 32, 32});                  // ticks 11 ... 14 held
  expected.insert(expected.end(), kFall.begin() + 10, kFall.end());    // released at tick 15
  EXPECT_EQ(Levels(26), expected);
}

TEST_F(Envelopes, LoopJumpsBackOnArrivalAndNeverEnds) {
  Instrument& instrument = Build(31);
  Shape(instrument, {{0, 64}, {10, 32}, {20, 0}}, 1 | 4);
  instrument.volLoopStart = 1;
  instrument.volLoopEnd = 2;
  Start();
  std::vector<int32_t> cycle(kFall.begin() + 10, kFall.end() - 1);  // 32 ... 3
  std::vector<int32_t> expected(kFall.begin(), kFall.end() - 1);
  expected = Join(Join(expected, cycle), cycle);
  EXPECT_EQ(Levels(40), expected);
  EXPECT_EQ(Ch(0).volEnvDone, 0);
}

TEST_F(Envelopes, FadeoutRunsFromTheReleaseTickOn) {
  Instrument& instrument = Build(6);
  instrument.fadeout = 0x800;  // 0x400 in the file
  Put(0, 1, 0, Note(kKeyOff));
  Start();
  Ticks(6);
  EXPECT_EQ(Ch(0).fadeoutVolume, 65536);
  Tick();
  EXPECT_EQ(Ch(0).fadeoutVolume, 65536 - 0x800);
  Ticks(30);
  EXPECT_EQ(Ch(0).fadeoutVolume, 0x800);
  Tick();
  EXPECT_EQ(Ch(0).fadeoutVolume, 0);
  Tick();
  EXPECT_EQ(Ch(0).fadeoutVolume, 0);
}

TEST_F(Envelopes, ReleaseWithEnvelopeWithoutSustainOnlyStartsTheFadeout) {
  Instrument& instrument = Build(3);
  Shape(instrument, {{0, 64}, {10, 32}, {20, 0}}, 1);
  instrument.fadeout = 0x1000;
  Put(0, 1, 0, Note(kKeyOff));
  Start();
  EXPECT_EQ(Levels(12), std::vector<int32_t>(kFall.begin(), kFall.begin() + 12));
  EXPECT_EQ(Ch(0).keyOff, 1);
  EXPECT_EQ(Ch(0).fadeoutVolume, 65536 - 9 * 0x1000);  // ticks 3 ... 11
}

TEST_F(Envelopes, AutoVibratoSineAndSquareWithSweep) {
  struct Case {
    uint8_t type;
    uint8_t rate;
    uint8_t depth;
    uint8_t sweep;
    std::vector<int32_t> offsets;
  };
  const Case cases[] = {
      {0, 64, 8, 0, {0, 8, 0, -8, 0, 8}},
      {1, 1, 8, 4, {0, 2, 4, 6, 8, 8, 8}},
      {1, 0, 8, 0, {8, 8, 8}},
  };
  for (const Case& c : cases) {
    SetUp();
    Instrument& instrument = Build(31);
    instrument.vibType = c.type;
    instrument.vibRate = c.rate;
    instrument.vibDepth = c.depth;
    instrument.vibSweep = c.sweep;
    Start();
    std::vector<int32_t> offsets;
    for (size_t i = 0; i < c.offsets.size(); ++i) {
      Tick();
      offsets.push_back(Ch(0).periodDelta);
    }
    EXPECT_EQ(offsets, c.offsets) << "type " << int(c.type);
  }
}

TEST(AutoVibrato, WaveformsAtFullDepth) {
  struct Case {
    uint8_t type;
    int32_t position;
    int32_t offset;
  };
  const Case cases[] = {
      {0, 0, 0},    {0, 32, 45},   {0, 64, 64},   {0, 96, 45},   {0, 128, 0},   {0, 160, -45},
      {0, 192, -64}, {1, 0, 64},   {1, 127, 64},  {1, 128, -64}, {2, 0, 0},     {2, 127, -64},
      {2, 128, 64}, {2, 255, 0},   {3, 0, 0},     {3, 128, 64},  {3, 129, -64}, {3, 255, -1},
      {9, 128, 64},
  };
  for (const Case& c : cases) {
    Instrument instrument{};
    instrument.vibType = c.type;
    instrument.vibDepth = 64;
    instrument.vibRate = 3;
    Channel channel{};
    channel.autoVibPos = c.position;
    StepAutoVibrato(&channel, &instrument);
    EXPECT_EQ(channel.periodDelta, c.offset) << "type " << int(c.type) << " at " << c.position;
    EXPECT_EQ(channel.autoVibPos, (c.position + 3) % 256);
    EXPECT_EQ(channel.flags, UPDATE_PITCH);
  }
}

TEST_F(Envelopes, SetEnvelopePosition) {
  struct Case {
    uint8_t type;
    uint8_t position;
    int32_t level;
    uint8_t done;
  };
  const Case cases[] = {
      {1, 5, 48, 0},   // inside the first segment: 64 + 5 x slope
      {1, 15, 39, 0},  // inside the second: 32 + 5 x 104857 / 65536
      {1, 30, 48, 1},  // beyond the last point: the last y, done
      {0, 5, 64, 0},   // envelope off: nothing happens
  };
  for (const Case& c : cases) {
    SetUp();
    Shape(Build(6, 21, c.position), {{0, 64}, {10, 32}, {20, 48}}, c.type);
    Start();
    Tick();
    EXPECT_EQ(Ch(0).volEnvLevel, c.level) << "L" << int(c.position) << " type " << int(c.type);
    EXPECT_EQ(Ch(0).volEnvDone, c.done);
  }
}

TEST_F(Envelopes, SetEnvelopePositionContinuesFromThatTick) {
  Shape(Build(31, 21, 5), {{0, 64}, {10, 32}, {20, 0}}, 1);
  Start();
  EXPECT_EQ(Levels(6), std::vector<int32_t>(kFall.begin() + 5, kFall.begin() + 11));
}

TEST_F(Envelopes, PanningEnvelopeMovesTheVoice) {
  Instrument& instrument = Build(31);
  instrument.panEnvelope[0] = {0, 32};
  instrument.panEnvelope[1] = {4, 64};
  instrument.numPanPoints = 2;
  instrument.panType = 1;
  Start();
  std::vector<int32_t> levels, panning;
  for (int i = 0; i < 6; ++i) {
    Tick();
    levels.push_back(Ch(0).panEnvLevel);
    panning.push_back(VoiceOf(0).panning);
  }
  EXPECT_EQ(levels, (std::vector<int32_t>{32, 40, 48, 56, 64, 64}));
  EXPECT_EQ(panning, (std::vector<int32_t>{128, 160, 192, 224, 255, 255}));
}

TEST_F(Envelopes, PointsWithEqualXAreMovedThroughOneTickApart) {
  Shape(Build(31), {{0, 64}, {10, 32}, {10, 16}, {20, 0}}, 1);
  Start();
  std::vector<int32_t> levels = Levels(21);
  EXPECT_EQ(levels[10], 32);
  EXPECT_EQ(levels[11], 16);
  EXPECT_EQ(levels[12], 14);
  EXPECT_EQ(levels[19], 3);
  EXPECT_EQ(levels[20], 0);
  EXPECT_EQ(Ch(0).volEnvDone, 1);
}

TEST_F(Envelopes, MalformedPointNumbersStayWithinTheTwelvePoints) {
  struct Case {
    uint8_t points;
    uint8_t sustain;
    uint8_t loopStart;
    uint8_t loopEnd;
    uint8_t type;
  };
  for (Case c : {Case{200, 150, 40, 90, 7}, Case{12, 12, 3, 12, 7}, Case{5, 2, 9, 3, 5}, Case{1, 0, 0, 0, 7},
                 Case{0, 0, 0, 0, 1}, Case{12, 0, 11, 2, 5}}) {
    SetUp();
    Instrument& instrument = Build(31, 21, 200);
    for (int i = 0; i < 12; ++i) instrument.volEnvelope[i] = {static_cast<uint16_t>(i * 3), static_cast<uint16_t>(i * 50)};
    instrument.panEnvelope[0] = {0, 0xFFFF};
    instrument.numVolPoints = c.points;
    instrument.volSustain = c.sustain;
    instrument.volLoopStart = c.loopStart;
    instrument.volLoopEnd = c.loopEnd;
    instrument.volType = c.type;
    instrument.numPanPoints = c.points;
    instrument.panSustain = c.sustain;
    instrument.panLoopStart = c.loopStart;
    instrument.panLoopEnd = c.loopEnd;
    instrument.panType = c.type;
    Put(0, 3, 0, Note(kKeyOff));
    Put(0, 4, 0, Fx(21, 7));
    Start();
    for (int i = 0; i < 31 * 8; ++i) {
      Tick();
      ASSERT_GE(Ch(0).volEnvLevel, 0);
      ASSERT_LE(Ch(0).volEnvLevel, 64);
      ASSERT_GE(Ch(0).panEnvLevel, 0);
      ASSERT_LE(Ch(0).panEnvLevel, 64);
      ASSERT_LE(VoiceOf(0).volume, 127);
    }
  }
}

}  // namespace
