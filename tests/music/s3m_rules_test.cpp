// ScreamTracker 3's rules tick by tick on loaded S3Ms: periods, the shared
// memory, slides, vibrato, tremor, retrigger, loops, limits, channels that
// stay silent. The expected numbers come from ST3's rules as the peer
// comparison pins them down (openmpt123 where the peers part).
#include <cstdint>
#include <vector>

#include "music/s3m_rules.h"
#include "tests/music/s3m_fixture.h"

using namespace mgm;

namespace {

TEST(S3mNotePeriod, FromTheAmigaTableAndTheC2SpeedTruncated) {
  struct Case {
    uint32_t note, rate;
    int32_t period;
  };
  const Case cases[] = {
      {48, 8363, 1712},   // C-4 at its own rate
      {60, 8363, 856},    // an octave up halves it
      {59, 8363, 907},    // B-4: the table's value, not halved before the division
      {56, 10000, 899},   // G#4 at 10000 Hz: 899.86 truncated
      {0, 8363, 27392},   // C-0
      {48, 16726, 856},   // twice the rate, half the period
      {48, 0, 0},         // no rate: no pitch
  };
  for (const Case& c : cases) EXPECT_EQ(S3mNotePeriod(c.note, c.rate), c.period) << c.note << " " << c.rate;
}

// The channel-0 values after each of a row's six ticks (speed 6).
struct RowCase {
  const char* what;
  std::vector<S3mEvent> events;
  std::vector<int32_t> expected;  // after each tick of the first rows
};

class S3mRules : public S3mTest {
 public:
  int32_t Volume() { return channel(0).volume; }
  int32_t Period() { return channel(0).period; }
  int32_t VolumeHeard() { return channel(0).volume + channel(0).volumeDelta; }
  int32_t PeriodHeard() { return channel(0).period + channel(0).periodDelta; }

 protected:

  // Loads the case's rows (one channel, speed 6) and reads `read` after
  // each tick.
  std::vector<int32_t> PlayRows(const RowCase& c, int32_t (S3mRules::*read)(), uint16_t flags = 0,
                                uint16_t version = 0x1320) {
    S3mModule m = S3mWithSine();
    S3mPattern p;
    p.events = c.events;
    m.patterns = {p};
    m.flags = flags;
    m.trackerVersion = version;
    EXPECT_TRUE(Load(m));
    return Ticks(int(c.expected.size()), [this, read] { return (this->*read)(); });
  }
};

S3mCell Start(uint8_t volume, char letter, uint8_t param) {
  S3mCell c = S3mNoteCommand(5, 0, letter, param);
  c.volume = volume;
  return c;
}

TEST_F(S3mRules, VolumeSlides) {
  const RowCase cases[] = {
      {"D30 up after the first tick", {{0, 0, Start(10, 'D', 0x30)}}, {10, 13, 16, 19, 22, 25}},
      {"D05 down", {{0, 0, Start(40, 'D', 0x05)}}, {40, 35, 30, 25, 20, 15}},
      {"D0F down on every tick", {{0, 0, Start(64, 'D', 0x0F)}}, {49, 34, 19, 4, 0, 0}},
      {"DF0 up on every tick", {{0, 0, Start(0, 'D', 0xF0)}}, {15, 30, 45, 60, 64, 64}},
      {"D4F fine up once", {{0, 0, Start(10, 'D', 0x4F)}}, {14, 14, 14, 14, 14, 14}},
      {"DF3 fine down once", {{0, 0, Start(10, 'D', 0xF3)}}, {7, 7, 7, 7, 7, 7}},
      {"D24 (neither 0 nor F) down", {{0, 0, Start(30, 'D', 0x24)}}, {30, 26, 22, 18, 14, 10}},
      {"D00 repeats the last",
       {{0, 0, Start(30, 'D', 0x02)}, {1, 0, S3mCommand('D', 0x00)}},
       {30, 28, 26, 24, 22, 20, 20, 18, 16, 14, 12, 10}},
  };
  for (const RowCase& c : cases) EXPECT_EQ(PlayRows(c, &S3mRules::Volume), c.expected) << c.what;

  // Fast slides (flag 64, or an ST3.00 file) also slide on the first tick;
  // fine slides stay once a row.
  const RowCase fast = {"D05 fast", {{0, 0, Start(40, 'D', 0x05)}}, {35, 30, 25, 20, 15, 10}};
  EXPECT_EQ(PlayRows(fast, &S3mRules::Volume, 64), fast.expected);
  EXPECT_EQ(PlayRows(fast, &S3mRules::Volume, 0, 0x1300), fast.expected);
  const RowCase fine = {"DF3 fast", {{0, 0, Start(10, 'D', 0xF3)}}, {7, 7, 7, 7, 7, 7}};
  EXPECT_EQ(PlayRows(fine, &S3mRules::Volume, 64), fine.expected);
}

TEST_F(S3mRules, PortamentoAndTheSharedMemory) {
  const int32_t c5 = 856;
  const RowCase cases[] = {
      {"F02: 8 a tick after the first", {{0, 0, Start(64, 'F', 0x02)}}, {c5, c5 - 8, c5 - 16, c5 - 24, c5 - 32, c5 - 40}},
      {"E03: 12 down", {{0, 0, Start(64, 'E', 0x03)}}, {c5, c5 + 12, c5 + 24, c5 + 36, c5 + 48, c5 + 60}},
      {"FF3: fine, 12 once", {{0, 0, Start(64, 'F', 0xF3)}}, {c5 - 12, c5 - 12, c5 - 12, c5 - 12, c5 - 12, c5 - 12}},
      {"EE5: extra fine, 5 once", {{0, 0, Start(64, 'E', 0xE5)}}, {c5 + 5, c5 + 5, c5 + 5, c5 + 5, c5 + 5, c5 + 5}},
      {"E00 after D01 takes 01",
       {{0, 0, Start(64, 'D', 0x01)}, {1, 0, S3mCommand('E', 0x00)}},
       {c5, c5, c5, c5, c5, c5, c5, c5 + 4, c5 + 8, c5 + 12, c5 + 16, c5 + 20}},
  };
  for (const RowCase& c : cases) EXPECT_EQ(PlayRows(c, &S3mRules::Period), c.expected) << c.what;
}

TEST_F(S3mRules, GlissandoHearsTheSemitoneAtOrAboveThePitch) {
  // C-5 (856) sliding to C-6 by 48 a tick: 808 is C#5's own, 760 is heard
  // as D#5 (720: D-5's 762 is lower), 712 as E-5 (678), 664 as F-5 (640),
  // 616 as F#5 (604), also on the next row's first tick.
  const RowCase gliss = {"S11 then G0C",
                         {{0, 0, Start(64, 'S', 0x11)}, {1, 0, S3mNoteCommand(6, 0, 'G', 0x0C)}, {2, 0, S3mCommand('G', 0x00)}},
                         {856, 856, 856, 856, 856, 856, 856, 808, 720, 678, 640, 604, 604}};
  EXPECT_EQ(PlayRows(gliss, &S3mRules::PeriodHeard), gliss.expected);
}

TEST_F(S3mRules, PeriodLimits) {
  // Beyond the highest pitch the note stops; the Amiga limits hold it.
  S3mModule m = S3mWithSine();
  S3mPattern p;
  p.events = {{0, 0, S3mNoteCommand(8, 0, 'F', 0x40)}};
  m.patterns = {p};
  ASSERT_TRUE(Load(m));
  EXPECT_EQ(Ticks(3, [this] { return channel(0).period; }), (std::vector<int32_t>{107, 0, 0}));
  EXPECT_EQ(song().voices[1].sample, gEmptySample);  // the new voice plays nothing

  m.flags = 16;
  ASSERT_TRUE(Load(m));
  EXPECT_EQ(Ticks(3, [this] { return channel(0).period; }), (std::vector<int32_t>{452, 452, 452}));
  p.events = {{0, 0, S3mNoteCommand(1, 0, 'E', 0x40)}};
  m.patterns = {p};
  ASSERT_TRUE(Load(m));
  EXPECT_EQ(Ticks(2, [this] { return channel(0).period; }), (std::vector<int32_t>{3424, 3424}));
}

TEST_F(S3mRules, VibratoHoldsItsPlaceOnTheFirstTickAndTakesHsDepthInK) {
  // H41: (sine x depth) >> 4, the position 4 on per tick after the first;
  // U (>> 6) is four times finer; K goes on at H's depth with D's slide.
  const RowCase vibrato = {"H41",
                           {{0, 0, Start(64, 'H', 0x41)}, {1, 0, S3mCommand('H', 0x00)}},
                           {856, 856, 859, 861, 863, 863, 863, 863, 861, 859, 856, 852}};
  EXPECT_EQ(PlayRows(vibrato, &S3mRules::PeriodHeard), vibrato.expected);
  const RowCase fine = {"U48", {{0, 0, Start(64, 'U', 0x48)}}, {856, 856, 862, 867, 870, 871}};
  EXPECT_EQ(PlayRows(fine, &S3mRules::PeriodHeard), fine.expected);
  const RowCase k = {"U48 then K01",
                     {{0, 0, Start(64, 'U', 0x48)}, {1, 0, S3mCommand('K', 0x01)}},
                     {856, 856, 862, 867, 870, 871, 914, 914, 901, 880, 856, 831}};
  EXPECT_EQ(PlayRows(k, &S3mRules::PeriodHeard), k.expected);
}

TEST_F(S3mRules, TremorCountsFromTheNoteAcrossRows) {
  // I21: 3 ticks sounding, 2 silent; I00 goes on; I10 changes the lengths
  // but not the count.
  const RowCase tremor = {"I21",
                          {{0, 0, Start(50, 'I', 0x21)}, {1, 0, S3mCommand('I', 0x00)}, {2, 0, S3mCommand('I', 0x10)}},
                          {50, 50, 50, 0, 0, 50, 50, 50, 0, 0, 50, 50, 0, 50, 50, 0, 50, 50}};
  EXPECT_EQ(PlayRows(tremor, &S3mRules::VolumeHeard), tremor.expected);
}

TEST_F(S3mRules, RetriggerCountsAcrossRowsFromTheNote) {
  S3mModule m = S3mWithSine();
  S3mPattern p;
  p.events = {{0, 0, Start(40, 'Q', 0x84)}, {1, 0, S3mCommand('Q', 0x84)}, {2, 0, S3mCommand('Q', 0xA4)}};
  m.patterns = {p};
  ASSERT_TRUE(Load(m));
  std::vector<int32_t> restarts;  // ticks on which the note starts again
  for (int tick = 0; tick < 18; ++tick) {
    const Voice* before = channel(0).voice;
    const uint32_t position = before->position;
    Tick();
    if (tick > 0 && (channel(0).voice != before || channel(0).voice->position < position)) restarts.push_back(tick);
  }
  EXPECT_EQ(restarts, (std::vector<int32_t>{4, 8, 12, 16}));
  EXPECT_EQ(channel(0).volume, 40 + 2 * 2);  // QAx adds 2 each time (ticks 12, 16)
}

TEST_F(S3mRules, PatternLoopStartsAfterAFinishedLoop) {
  S3mModule m = S3mWithSine();
  m.speed = 1;
  S3mPattern p;
  p.events = {{1, 0, S3mCommand('S', 0xB0)}, {2, 0, S3mCommand('S', 0xB1)}, {4, 0, S3mCommand('S', 0xB1)},
              {5, 0, S3mCommand('C', 0x00)}};
  m.patterns = {p};
  ASSERT_TRUE(Load(m));
  EXPECT_EQ(Ticks(9, [this] { return song().row; }), (std::vector<int32_t>{0, 1, 2, 1, 2, 3, 4, 3, 4}));
}

TEST_F(S3mRules, CutDelayAndRowDelay) {
  const RowCase cut = {"SC2", {{0, 0, Start(50, 'S', 0xC2)}}, {50, 50, 0, 0, 0, 0}};
  EXPECT_EQ(PlayRows(cut, &S3mRules::Volume), cut.expected);
  const RowCase noCut = {"SC0", {{0, 0, Start(50, 'S', 0xC0)}}, {50, 50, 50, 50, 50, 50}};
  EXPECT_EQ(PlayRows(noCut, &S3mRules::Volume), noCut.expected);
  // SD3: note, instrument and volume wait for tick 3.
  const RowCase delay = {"SD3", {{0, 0, Start(50, 'S', 0xD3)}}, {0, 0, 0, 50, 50, 50}};
  EXPECT_EQ(PlayRows(delay, &S3mRules::Volume), delay.expected);
  // SE2: the row plays three times its six ticks.
  S3mModule m = S3mWithSine();
  S3mPattern p;
  p.events = {{0, 0, S3mCommand('S', 0xE2)}};
  m.patterns = {p};
  ASSERT_TRUE(Load(m));
  EXPECT_EQ(Ticks(19, [this] { return song().row; }).back(), 1);
  EXPECT_EQ(song().tick, 1);
}

TEST_F(S3mRules, ChannelsThatPlayNoSamplesStaySilentButTheirCommandsAct) {
  S3mModule m = S3mWithSine(3);
  m.channelSettings[1] |= 0x80;  // disabled
  m.channelSettings[2] = 16;     // Adlib
  S3mPattern p;
  p.events = {{0, 1, S3mNoteCommand(5, 0, 'A', 0x02)}, {0, 2, S3mNoteCell(5, 0)}, {0, 0, S3mNoteCell(5, 0)}};
  m.patterns = {p};
  ASSERT_TRUE(Load(m));
  Tick();
  EXPECT_EQ(song().speed, 2);
  EXPECT_NE(song().voices[0].sample, nullptr);
  for (int v = 2; v < 6; ++v) EXPECT_EQ(song().voices[v].sample, nullptr) << v;
}

TEST_F(S3mRules, NotesInstrumentsAndCuts) {
  S3mModule m = S3mWithSine();
  m.instruments[0].volume = 48;
  S3mPattern p;
  p.events = {{0, 0, S3mNoteCell(5, 0)},
              {1, 0, S3mCell{.volume = 20}},
              {2, 0, S3mCell{.note = S3mNote(5, 4)}},  // no instrument: the volume stays
              {3, 0, S3mCell{.instrument = 1}},        // no note: the sample's volume
              {4, 0, S3mCell{.note = kS3mNoteCut}}};
  m.patterns = {p};
  m.speed = 1;
  ASSERT_TRUE(Load(m));
  EXPECT_EQ(Ticks(5, [this] { return channel(0).volume; }), (std::vector<int32_t>{48, 20, 20, 48, 0}));
  EXPECT_EQ(channel(0).period, 0);
}

}  // namespace
