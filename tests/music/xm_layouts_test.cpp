// Files that must load: the older XM layouts (versions 0x0102 and 0x0103),
// instruments of more than 16 samples, and packed pattern data that ends
// before its pattern's last row.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <mgm.h>
#include "music/sequencer.h"
#include "tests/music/loader_fixture.h"
#include "tests/peers/old_xm_layout.h"

namespace {

XmSample Ramp(int length, int step, uint8_t volume) {
  std::vector<int32_t> values(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) values[static_cast<size_t>(i)] = (i * step) % 200 - 100;
  XmSample s = Sample8(values, 1, 0, static_cast<uint32_t>(length));
  s.volume = volume;
  return s;
}

// Two instruments (two samples with an envelope, one 16-bit sample), two
// patterns of different lengths and an instrument without samples.
XmModule Mixed() {
  XmInstrument lead;
  lead.samples = {Ramp(40, 7, 50), Ramp(24, 13, 30)};
  for (int n = 48; n < 96; ++n) lead.keymap[static_cast<size_t>(n)] = 1;
  lead.vol = {.points = {{0, 64}, {12, 24}, {30, 48}}, .sustain = 2, .type = 3};
  lead.fadeout = 0x300;
  XmInstrument empty;
  XmInstrument bass;
  XmSample wide = Sample16({1000, -2000, 3000, -4000, 5000, -6000}, 1, 0, 6);
  wide.relativeNote = -12;
  bass.samples = {wide};
  XmModule m;
  m.channels = 3;
  m.orders = {1, 0};
  m.patterns = {XmPattern{.rows = 5, .events = {{0, 0, {49, 1, 0x30, 0x0A, 0x02}}, {4, 2, {97}}}},
                XmPattern{.rows = 130, .events = {{0, 1, {25, 3}}, {129, 2, {60, 1, 0, 0x0F, 3}}}}};
  m.instruments = {lead, empty, bass};
  return m;
}

void ExpectSameSong(const Song& a, const Song& b, const std::string& what) {
  ASSERT_EQ(a.numPatterns, b.numPatterns) << what;
  ASSERT_EQ(a.numInstruments, b.numInstruments) << what;
  for (int p = 0; p < a.numPatterns; ++p) {
    const Pattern& x = a.patterns[p];
    const Pattern& y = b.patterns[p];
    ASSERT_EQ(x.rows, y.rows) << what << " pattern " << p;
    ASSERT_EQ(x.cells == nullptr, y.cells == nullptr) << what << " pattern " << p;
    if (x.cells != nullptr) {
      EXPECT_EQ(std::memcmp(x.cells, y.cells, sizeof(Cell) * x.rows * a.numChannels), 0) << what << " pattern " << p;
    }
  }
  for (int i = 0; i < (a.numInstruments & 0xFF); ++i) {
    const Instrument& x = a.instruments[i];
    const Instrument& y = b.instruments[i];
    EXPECT_EQ(std::memcmp(x.keymap, y.keymap, sizeof x.keymap), 0) << what << " instrument " << i;
    EXPECT_EQ(x.numVolPoints, y.numVolPoints) << what << " instrument " << i;
    EXPECT_EQ(x.volType, y.volType) << what << " instrument " << i;
    EXPECT_EQ(x.fadeout, y.fadeout) << what << " instrument " << i;
    for (int k = 0; k < kMaxInstrumentSamples; ++k) {
      ASSERT_EQ(x.samples[k] == nullptr, y.samples[k] == nullptr) << what << " instrument " << i << " sample " << k;
      if (x.samples[k] == nullptr) continue;
      const Sample& s = *x.samples[k];
      const Sample& t = *y.samples[k];
      ASSERT_EQ(s.length, t.length) << what << " instrument " << i << " sample " << k;
      EXPECT_EQ(s.volume, t.volume) << what;
      EXPECT_EQ(s.relativeNote, t.relativeNote) << what;
      EXPECT_EQ(std::memcmp(s.name, t.name, sizeof s.name), 0) << what;
      EXPECT_EQ(std::memcmp(s.data, t.data, sizeof(int16_t) * (static_cast<size_t>(s.length) + 1)), 0)
          << what << " instrument " << i << " sample " << k;
    }
  }
}

using XmLayouts = LoaderTest;

// Versions 0x0102 and 0x0103 keep instrument and sample headers before the
// patterns and the sample data after them (0x0102 the row count in one
// byte): from memory and from a file they give the song version 0x0104
// gives.
TEST_F(XmLayouts, OlderVersionsLoadAsTheirNewerLayout) {
  const std::vector<uint8_t> current = BuildXm(Mixed());
  LoadedModule reference;
  ASSERT_TRUE(reference.Load(current)) << reference.report.message;
  for (uint16_t version : {uint16_t{0x0102}, uint16_t{0x0103}}) {
    const std::vector<uint8_t> image = old_xm::Layout(current, version);
    const std::string what = "version " + std::to_string(version);
    ASSERT_TRUE(LoadMemory(image)) << what << ": " << report().message;
    ExpectSameSong(reference.song, song(), what + " from memory");
    Release();
    ASSERT_TRUE(LoadFile(WriteFile(image))) << what << ": " << report().message;
    ExpectSameSong(reference.song, song(), what + " from a file");
    Release();
  }
}

// An older file cut inside its sample data loads as a 0x0104 file cut there
// does: the missing bytes read as zeros.
TEST_F(XmLayouts, OlderVersionCutInItsSampleDataReadsZeros) {
  std::vector<uint8_t> current = BuildXm(Mixed());
  std::vector<uint8_t> image = old_xm::Layout(current, 0x0103);
  current.resize(current.size() - 4);
  image.resize(image.size() - 4);
  LoadedModule reference;
  ASSERT_TRUE(reference.Load(current)) << reference.report.message;
  ASSERT_TRUE(LoadMemory(image)) << report().message;
  ExpectSameSong(reference.song, song(), "cut");
}

// Up to 32 samples an instrument, as trackers other than FT2 store them;
// a note mapped to sample 21 plays it.
TEST_F(XmLayouts, InstrumentsKeepUpToThirtyTwoSamples) {
  XmInstrument many;
  for (int k = 0; k < 32; ++k) many.samples.push_back(Ramp(16 + k, 3 + k, static_cast<uint8_t>(k + 1)));
  for (int n = 0; n < 96; ++n) many.keymap[static_cast<size_t>(n)] = static_cast<uint8_t>(n / 3);
  XmModule m;
  m.channels = 1;
  m.patterns = {XmPattern{.rows = 2, .events = {{0, 0, {64, 1}}}}};
  m.instruments = {many};
  ASSERT_TRUE(Load(m)) << report().message;
  const Instrument& in = song().instruments[0];
  for (int k = 0; k < 32; ++k) {
    ASSERT_NE(in.samples[k], nullptr) << k;
    EXPECT_EQ(in.samples[k]->length, 16 + k) << k;
    EXPECT_EQ(in.samples[k]->volume, k + 1) << k;
  }
  PlayTick(song(), 0);
  EXPECT_EQ(song().channels[0].voice->sample, in.samples[21]);  // note 63 / 3
  // More than 32 is refused, with the count.
  m.instruments[0].samples.push_back(Ramp(8, 1, 1));
  EXPECT_FALSE(Load(m));
  EXPECT_NE(std::string(report().message).find("33"), std::string::npos) << report().message;
}

// A pattern whose packed data stops early plays the rows it holds and
// empty rows after them; the patterns and instruments after it are read
// from where the stated size puts them.
TEST_F(XmLayouts, PackedDataCutShortKeepsTheRowsItHolds) {
  struct Case {
    const char* what;
    std::vector<uint8_t> raw;  // two channels
    int rowsKept;
  };
  const std::vector<uint8_t> threeRows = {49, 1, 0x40, 0, 0, 0x80, 0x80, 0x83, 53, 1, 0x81, 56, 0x80};
  std::vector<uint8_t> insideACell = threeRows;
  insideACell.insert(insideACell.end(), {0x9F, 60, 1});  // a cell of five bytes cut after two
  for (const Case& c : {Case{"at a row's end", threeRows, 3}, Case{"inside a cell", insideACell, 3}}) {
    XmModule m;
    m.channels = 2;
    m.orders = {0, 1};
    m.patterns = {XmPattern{.rows = 8, .raw = c.raw}, XmPattern{.rows = 4, .events = {{3, 1, {61, 1, 0, 0x0C, 7}}}}};
    XmInstrument in;
    in.samples = {Ramp(10, 1, 40)};
    m.instruments = {in};
    ASSERT_TRUE(Load(m)) << c.what << ": " << report().message;
    const Pattern& cut = song().patterns[0];
    ASSERT_EQ(cut.rows, 8) << c.what;
    ASSERT_NE(cut.cells, nullptr) << c.what;
    EXPECT_EQ(cut.cells[0].note, 49) << c.what;
    EXPECT_EQ(cut.cells[0].volume, 0x40) << c.what;
    EXPECT_EQ(cut.cells[3].note, 53) << c.what;
    EXPECT_EQ(cut.cells[4].note, 56) << c.what;
    for (int i = 2 * c.rowsKept; i < 16; ++i) {
      EXPECT_EQ(cut.cells[i].note | cut.cells[i].instrument | cut.cells[i].effect, 0) << c.what << " cell " << i;
    }
    const Pattern& next = song().patterns[1];
    ASSERT_EQ(next.rows, 4) << c.what;
    EXPECT_EQ(next.cells[7].note, 61) << c.what;
    EXPECT_EQ(next.cells[7].param, 7) << c.what;
    EXPECT_EQ(song().instruments[0].samples[0]->length, 10) << c.what;
    EXPECT_EQ(report().cutPattern, 1u) << c.what;
    // The decoding interface says so.
    const std::vector<uint8_t> image = BuildXm(m);
    mgm_error error{};
    mgm_song* opened = mgm_open_memory(image.data(), image.size(), nullptr, &error);
    ASSERT_NE(opened, nullptr) << c.what;
    mgm_info info{};
    ASSERT_EQ(mgm_get_info(opened, &info), MGM_OK);
    EXPECT_EQ(info.warnings, MGM_WARNING_TRUNCATED) << c.what;
    EXPECT_STREQ(info.warning, "pattern 0's data ends before its last row") << c.what;
    mgm_close(opened);
  }
  // A whole pattern warns of nothing.
  XmModule whole;
  whole.channels = 1;
  whole.patterns = {XmPattern{.rows = 4, .events = {{3, 0, {49, 0, 0, 0, 0}}}}};
  ASSERT_TRUE(Load(whole));
  EXPECT_EQ(report().cutPattern, 0u);
}

}  // namespace
