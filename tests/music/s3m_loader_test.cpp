// The S3M loader: header, channels and panning, orders, packed rows, sample
// data, limits, and cut files read the same from memory and from a file.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "music/format_rules.h"
#include "music/s3m_rules.h"
#include "tests/music/s3m_fixture.h"

using namespace mgm;

namespace {

TEST_F(S3mTest, HeaderGivesChannelsSpeedTempoGlobalVolumeAndTitle) {
  S3mModule m = S3mWithSine(0);
  m.channelSettings[0] = 0;     // left
  m.channelSettings[1] = 9;     // right
  m.channelSettings[2] = 0x82;  // disabled: counts, silent
  m.channelSettings[3] = 255;   // unused
  m.channelSettings[4] = 20;    // Adlib: counts, silent
  m.title = std::string("A\x01 long title of twenty-eight", 28);
  m.speed = 0;
  m.tempo = 20;
  m.globalVolume = 90;
  ASSERT_TRUE(Load(m)) << report_.message;
  EXPECT_EQ(song().numChannels, 5);
  EXPECT_EQ(song().defaultTempo, 6);  // speed 0 counts as 6
  EXPECT_EQ(song().defaultBpm, 125);  // a tempo below 33 as 125
  EXPECT_EQ(song().globalVolume, 64);
  EXPECT_STREQ(song().title, "A long title of twen");
  EXPECT_EQ(song().rules, &kS3mRules);
  const uint8_t plays[5] = {1, 1, 0, 0, 0};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(data().channelPlays[c], plays[c]) << c;
  EXPECT_EQ(channel(0).panning, 3 * 17);
  EXPECT_EQ(channel(1).panning, 12 * 17);
}

TEST_F(S3mTest, PanningTableOverridesTheDefaultsAndMonoCentresAll) {
  struct Case {
    uint8_t masterVolume;
    bool table;
    std::array<int32_t, 4> pans;
  };
  const Case cases[] = {
      {0xB0, false, {51, 204, 51, 204}},
      {0xB0, true, {0, 204, 255, 7 * 17}},  // entries without bit 5 keep the default
      {0x30, false, {128, 128, 128, 128}},
      {0x30, true, {128, 128, 128, 128}},
  };
  for (const Case& c : cases) {
    S3mModule m = S3mWithSine(4);
    if (c.table) {
      std::array<uint8_t, 32> pans{};
      pans[0] = 0x20;
      pans[1] = 0x0F;
      pans[2] = 0x2F;
      pans[3] = 0x27;
      m.panningTable = pans;
    }
    m.masterVolume = c.masterVolume;
    ASSERT_TRUE(Load(m));
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(channel(ch).panning, c.pans[size_t(ch)]) << int(c.masterVolume) << c.table << ch;
  }
}

TEST_F(S3mTest, OrdersDropMarkersEndAtTheEndMarkerAndKeepStoredPlaces) {
  S3mModule m = S3mWithSine();
  m.orders = {2, 254, 0, 254, 1, 255, 0, 1};
  m.patterns = {S3mPattern{}, S3mPattern{}, S3mPattern{}};
  ASSERT_TRUE(Load(m));
  ASSERT_EQ(song().songLength, 3);
  EXPECT_EQ(song().orderTable[0], 2);
  EXPECT_EQ(song().orderTable[1], 0);
  EXPECT_EQ(song().orderTable[2], 1);
  const uint16_t places[] = {0, 1, 1, 2, 2, 3, 3, 3};  // a marker's is the next order's; after "---" past the end
  for (int i = 0; i < 8; ++i) EXPECT_EQ(data().playedOrder[i], places[i]) << i;

  m.orders = {254, 255, 0};
  EXPECT_FALSE(Load(m));
  EXPECT_EQ(report_.failure, LoadFailure::NotModule);
}

TEST_F(S3mTest, PackedRowsBecomeCells) {
  S3mModule m = S3mWithSine(2);
  S3mPattern p;
  p.events = {
      {0, 0, {.note = S3mNote(4, 0), .instrument = 1, .volume = 64, .effect = 4, .param = 0x0F}},
      {1, 0, {.note = kS3mNoteCut}},
      {1, 1, {.note = 255, .instrument = 7}},
      {2, 0, {.volume = 0}},
      {2, 1, {.volume = 80}},
      {3, 0, {.note = S3mNote(9, 11)}},
      {3, 1, {.note = S3mNote(4, 12)}},  // no such semitone: no note
      {4, 5, {.note = S3mNote(4, 0), .instrument = 1}},  // beyond the song's channels
      {5, 0, {.note = S3mNote(5, 2), .instrument = 1}},
      {5, 0, {.effect = 1, .param = 3}},  // the channel again: both entries' fields stay
  };
  m.patterns = {p};
  ASSERT_TRUE(Load(m));
  struct Expected {
    int row, channel;
    Cell cell;
  };
  const Expected expected[] = {
      {0, 0, {49, 1, 0x50, 4, 0x0F}}, {1, 0, {254, 0, 0, 0, 0}},   {1, 1, {0, 7, 0, 0, 0}},
      {2, 0, {0, 0, 0x10, 0, 0}},     {2, 1, {0, 0, 0x50, 0, 0}},  {3, 0, {120, 0, 0, 0, 0}},
      {3, 1, {0, 0, 0, 0, 0}},        {4, 0, {0, 0, 0, 0, 0}},     {5, 0, {63, 1, 0, 1, 3}},
  };
  for (const Expected& e : expected) {
    const Cell& c = cell(0, e.row, e.channel);
    EXPECT_EQ(c.note, e.cell.note) << e.row << "," << e.channel;
    EXPECT_EQ(c.instrument, e.cell.instrument) << e.row << "," << e.channel;
    EXPECT_EQ(c.volume, e.cell.volume) << e.row << "," << e.channel;
    EXPECT_EQ(c.effect, e.cell.effect) << e.row << "," << e.channel;
    EXPECT_EQ(c.param, e.cell.param) << e.row << "," << e.channel;
  }
}

TEST_F(S3mTest, RowsAreReadToTheirEndWhateverTheLengthWordSaysAndMissingPatternsAreBlank) {
  S3mModule m = S3mWithSine();
  S3mPattern p;
  p.events = {{40, 0, S3mNoteCell(5, 4)}};
  p.lengthField = 12;  // far short of row 40
  m.patterns = {p, S3mPattern{}};
  m.orders = {0, 1, 3, 255};
  m.patternPointerFields = {{1, 0}};  // stored as none
  ASSERT_TRUE(Load(m));
  EXPECT_EQ(cell(0, 40, 0).note, 1 + 12 * 5 + 4);
  ASSERT_EQ(song().numPatterns, 4);
  for (int pattern : {1, 2, 3}) {
    ASSERT_NE(song().patterns[pattern].cells, nullptr);
    EXPECT_EQ(song().patterns[pattern].rows, 64);
    EXPECT_EQ(cell(pattern, 0, 0).note, 0);
  }
}

TEST_F(S3mTest, SampleDataSignedOrUnsignedEightOrSixteenBits) {
  struct Case {
    uint16_t format;
    bool sixteen;
  };
  for (const Case c : {Case{1, false}, Case{2, false}, Case{1, true}, Case{2, true}}) {
    S3mModule m = S3mWithSine();
    m.sampleFormat = c.format;
    const std::vector<int32_t> values = c.sixteen ? std::vector<int32_t>{-32768, -1, 0, 1, 32767}
                                                  : std::vector<int32_t>{-128, -1, 0, 1, 127};
    m.instruments = {c.sixteen ? S3mSample16(values) : S3mSample8(values)};
    ASSERT_TRUE(Load(m));
    const Sample* s = sample(0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->length, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s->data[i], values[size_t(i)] * (c.sixteen ? 1 : 256)) << c.format << c.sixteen << i;
    EXPECT_EQ(s->loopType, 0);
    EXPECT_EQ(s->loopLength, 5);
  }
}

TEST_F(S3mTest, SampleHeaderFields) {
  S3mModule m = S3mWithSine();
  S3mSample stereo = S3mSample8({10, 20, 30, 40});
  stereo.stereo = true;
  stereo.rightValues = {-1, -2, -3, -4};
  stereo.c2Speed = 0;
  stereo.volume = 99;
  S3mSample looped = S3mSample8(std::vector<int32_t>(100, 5), true, 20, 500);  // loop end past the data
  looped.c2Speed = 22050;
  S3mSample noLoop = S3mSample8(std::vector<int32_t>(100, 5), true, 60, 60);  // empty loop
  S3mSample adlib;
  adlib.type = S3mSampleType::AdlibMelody;
  adlib.tag = "SCRI";
  S3mSample packed = S3mSample8({1, 2, 3});
  packed.pack = 1;
  m.instruments = {stereo, looped, noLoop, adlib, packed};
  ASSERT_TRUE(Load(m));
  const Sample* s = sample(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->length, 4);
  EXPECT_EQ(s->data[3], 40 * 256);  // the left half plays
  EXPECT_EQ(s->middleCRate, 8363u);
  EXPECT_EQ(s->volume, 64);
  ASSERT_NE(sample(1), nullptr);
  EXPECT_EQ(sample(1)->loopType, 1);
  EXPECT_EQ(sample(1)->loopStart, 20);
  EXPECT_EQ(sample(1)->loopLength, 80);
  EXPECT_EQ(sample(1)->data[100], sample(1)->data[20]);  // the guard after the loop end
  EXPECT_EQ(sample(1)->middleCRate, 22050u);
  EXPECT_EQ(sample(2)->loopType, 0);
  EXPECT_EQ(sample(3), nullptr);  // Adlib: silent
  EXPECT_EQ(sample(4), nullptr);  // packed: silent
  EXPECT_EQ(data().adlibInstruments, 1);
}

TEST_F(S3mTest, RefusesWhatIsNoS3mOrBeyondItsLimits) {
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    LoadFailure failure;
  };
  S3mModule plain = S3mWithSine();
  S3mModule tag = plain;
  tag.tag = "SCRN";
  S3mModule orders = plain;
  orders.orderCountField = 257;
  S3mModule instruments = plain;
  instruments.instrumentCountField = 256;
  S3mModule patterns = plain;
  patterns.patternCountField = 257;
  S3mModule noChannel = plain;
  noChannel.channelSettings.fill(255);
  std::vector<uint8_t> header = BuildS3m(plain);
  header.resize(0x50);
  const Case cases[] = {
      {"empty", {}, LoadFailure::NotModule},
      {"tag", BuildS3m(tag), LoadFailure::NotModule},
      {"cut header", header, LoadFailure::Truncated},
      {"orders", BuildS3m(orders), LoadFailure::BeyondLimits},
      {"instruments", BuildS3m(instruments), LoadFailure::BeyondLimits},
      {"patterns", BuildS3m(patterns), LoadFailure::BeyondLimits},
      {"no channel", BuildS3m(noChannel), LoadFailure::NotModule},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(LoadImage(c.image)) << c.what;
    EXPECT_EQ(report_.failure, c.failure) << c.what;
    EXPECT_NE(report_.message[0], 0) << c.what;
    EXPECT_EQ(song().patterns, nullptr) << c.what;
  }
  EXPECT_FALSE(Load(orders));
  EXPECT_STREQ(report_.message, "257 orders (at most 256)");
}

TEST_F(S3mTest, DataBeyondTheImageShortensTheSample) {
  S3mModule m = S3mWithSine();
  m.instruments = {S3mSample8(std::vector<int32_t>(3000, 7), true, 100, 3000)};
  std::vector<uint8_t> image = BuildS3m(m);
  image.resize(image.size() - 1000);
  ASSERT_TRUE(LoadImage(image)) << report_.message;
  EXPECT_TRUE(report_.truncated);
  ASSERT_NE(sample(0), nullptr);
  EXPECT_EQ(sample(0)->length, 2000);
  EXPECT_EQ(sample(0)->loopStart + sample(0)->loopLength, 2000);

  m.instruments[0].dataPointerField = 0xFFFFFF;  // far beyond the image
  ASSERT_TRUE(Load(m));
  EXPECT_TRUE(report_.truncated);
  EXPECT_EQ(sample(0), nullptr);
  ASSERT_TRUE(Load(S3mWithSine()));
  EXPECT_FALSE(report_.truncated);
}

// What a load gives: refused (and why) or the song's records, as a hash.
struct Outcome {
  int loaded = 0;
  LoadFailure failure = LoadFailure::None;
  std::string reason;
  uint64_t hash = 0;
};

class S3mSourceAgreement : public S3mTest {
 protected:
  uint64_t SongHash() {
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](const void* bytes, size_t count) {
      for (size_t i = 0; i < count; ++i) h = (h ^ static_cast<const uint8_t*>(bytes)[i]) * 1099511628211ull;
    };
    const Song& s = song();
    add(&s.numChannels, sizeof s.numChannels);
    add(&s.songLength, sizeof s.songLength);
    add(&s.numPatterns, sizeof s.numPatterns);
    add(s.orderTable, sizeof s.orderTable);
    add(s.title, sizeof s.title);
    add(s.formatData, sizeof(S3mSongData));
    for (int p = 0; p < s.numPatterns; ++p)
      add(s.patterns[p].cells, size_t(s.patterns[p].rows) * size_t(s.numChannels) * sizeof(Cell));
    for (int i = 0; i < s.numInstruments; ++i) {
      const Sample* smp = s.instruments[i].samples[0];
      if (smp == nullptr) continue;
      add(smp, sizeof *smp);
      add(smp->data, (size_t(smp->length) + 1) * sizeof(int16_t));
    }
    return h;
  }
  Outcome Take(int loaded) {
    Outcome o{loaded, report_.failure, report_.message, 0};
    if (loaded) o.hash = SongHash();
    return o;
  }
};

TEST_F(S3mSourceAgreement, EveryCutLoadsTheSameFromMemoryAndFromAFile) {
  S3mModule m = S3mWithSine(3);
  m.orders = {0, 254, 1, 255};
  S3mPattern a, b;
  for (int row = 0; row < 64; row += 3) a.events.push_back({row, row % 3, S3mNoteCommand(4, row % 12, 'D', 0x0F)});
  b.events = {{0, 1, S3mNoteCell(5, 0, 2)}, {20, 2, S3mCommand('B', 0)}};
  m.patterns = {a, b};
  S3mSample sixteen = S3mSample16(std::vector<int32_t>(300, -1200), true, 10, 290);
  m.instruments.push_back(sixteen);
  const std::vector<uint8_t> image = BuildS3m(m);
  int accepted = 0;
  std::vector<size_t> cuts;
  for (size_t n = 0; n < image.size(); n += (n < 0x100 ? 1 : 7)) cuts.push_back(n);
  cuts.push_back(image.size());
  for (size_t n : cuts) {
    const std::vector<uint8_t> part(image.begin(), image.begin() + long(n));
    const Outcome memory = Take(LoadImage(part));
    const Outcome file = Take(LoadFile(part));
    ASSERT_EQ(memory.loaded, file.loaded) << n << ": " << memory.reason << " / " << file.reason;
    ASSERT_EQ(memory.failure, file.failure) << n;
    ASSERT_EQ(memory.reason, file.reason) << n;
    ASSERT_EQ(memory.hash, file.hash) << n;
    if (n < 0x60) {
      EXPECT_FALSE(memory.loaded) << n;
    }
    accepted += memory.loaded;
  }
  EXPECT_GT(accepted, 0);
}

}  // namespace
