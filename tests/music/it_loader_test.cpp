// Impulse Tracker IT loading: the header and its orders, cells as IT packs
// them, samples of every storage (compressed ones against their raw
// selves), loops and sustain loops, both instrument layouts, the message,
// the MIDI macros, and files cut short or claiming more than they hold.
#include <mgm.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "music/it_sample_decompress.h"
#include "tests/music/it_fixture.h"

namespace {

using mgm::ItModule;

TEST(ItLoader, HeaderOrdersAndTexts) {
  ItTestModule m = OneSampleModule({{0, 0, 60, 1}});
  m.title = "molten\x01 glass cathedral song";
  m.orders = {0, 254, 1, 254, 0, 255, 1};  // "+++" left out, the end marker ends the list
  m.patterns.push_back(ItTestPattern{32, {{0, 3, 48, 1}}});
  m.speed = 3;
  m.tempo = 150;
  m.globalVolume = 100;
  m.message = "first line\rsecond\r\nthird";
  m.editHistory = 3;
  const std::vector<uint8_t> image = BuildIt(m);
  EXPECT_EQ(mgm_probe(image.data(), image.size()), MGM_FORMAT_IT);
  mgm_error error{};
  mgm_song* song = mgm_open_memory(image.data(), image.size(), nullptr, &error);
  ASSERT_NE(song, nullptr) << error.message;
  mgm_info info{};
  ASSERT_EQ(mgm_get_info(song, &info), MGM_OK);
  EXPECT_EQ(info.format, MGM_FORMAT_IT);
  EXPECT_STREQ(info.format_name, "Impulse Tracker 2.14");
  EXPECT_STREQ(info.tracker, "Impulse Tracker 2.14");
  EXPECT_STREQ(info.title, "molten glass cathedr");  // printable, 20 at most
  EXPECT_EQ(info.orders, 3u);
  EXPECT_EQ(info.order_table[0], 0);
  EXPECT_EQ(info.order_table[1], 1);
  EXPECT_EQ(info.order_table[2], 0);
  EXPECT_EQ(info.channels, 4u);  // the highest channel a cell names
  EXPECT_EQ(info.initial_speed, 3u);
  EXPECT_EQ(info.initial_bpm, 150u);
  EXPECT_EQ(info.linear_frequencies, 1);
  EXPECT_STREQ(mgm_get_message(song), "first line\nsecond\nthird");
  mgm_close(song);
  EXPECT_STREQ(mgm_get_message(nullptr), "");

  LoadedIt loaded(m);
  ASSERT_TRUE(loaded.loaded) << loaded.report.message;
  // Bxx names the file's orders: file order 4 is the song's order 2.
  EXPECT_EQ(loaded.it().songOrder[4], 2);
  EXPECT_EQ(loaded.it().songOrder[2], 1);
  EXPECT_EQ(loaded.song->globalVolume, 100);
}

TEST(ItLoader, TrackersOtherThanImpulseTrackerSayWhatTheyWrite) {
  ItTestModule m = OneSampleModule({{0, 0, 60, 1}});
  m.createdWith = 0x5130;
  m.compatibleWith = 0x0215;
  const std::vector<uint8_t> image = BuildIt(m);
  mgm_song* song = mgm_open_memory(image.data(), image.size(), nullptr, nullptr);
  ASSERT_NE(song, nullptr);
  mgm_info info{};
  mgm_get_info(song, &info);
  EXPECT_STREQ(info.format_name, "Impulse Tracker 2.15");
  EXPECT_STREQ(info.tracker, "OpenMPT");
  mgm_close(song);
}

TEST(ItLoader, CellsAsPackedAndInItsNotation) {
  // Repeated values use IT's "last value" bits and the channel's last mask.
  ItTestModule m = OneSampleModule({
      {0, 0, 60, 1, 64, 1, 0x03},
      {1, 0, 60, 1, 64, 1, 0x03},
      {2, 0, 255},
      {3, 0, 254},
      {4, 0, 200},
      {5, 1, -1, 0, 130, 19, 0x91},  // panning 2, S91
      {6, 1, 119, 2, 195, 26, 0x7F},
      {7, 1, -1, 0, 210},
      // The same channel twice in one row: the cell keeps both entries' fields.
      {9, 0, 254},
      {9, 0, -1, 0, -1, 19, 0x70},
  });
  LoadedIt loaded(m);
  ASSERT_TRUE(loaded.loaded) << loaded.report.message;
  const mgm::Cell& c0 = loaded.cell(0, 0, 0);
  EXPECT_EQ(c0.note, 61);
  EXPECT_EQ(c0.instrument, 1);
  EXPECT_EQ(c0.volume, 65);
  EXPECT_EQ(c0.effect, 1);
  EXPECT_EQ(c0.param, 3);
  EXPECT_EQ(loaded.cell(0, 9, 0).note, 254);
  EXPECT_EQ(loaded.cell(0, 9, 0).effect, 19);
  EXPECT_EQ(loaded.cell(0, 9, 0).param, 0x70);
  const std::vector<uint8_t> image = BuildIt(m);
  mgm_song* song = mgm_open_memory(image.data(), image.size(), nullptr, nullptr);
  ASSERT_NE(song, nullptr);
  auto text = [&](uint32_t row, uint32_t channel) {
    char t[32];
    mgm_format_cell(song, 0, row, channel, t, sizeof t);
    return std::string(t);
  };
  EXPECT_EQ(text(0, 0), "C-5 01 v64 A03");
  EXPECT_EQ(text(1, 0), "C-5 01 v64 A03");
  EXPECT_EQ(text(2, 0), "=== .. ... .00");
  EXPECT_EQ(text(3, 0), "^^^ .. ... .00");
  EXPECT_EQ(text(4, 0), "~~~ .. ... .00");
  EXPECT_EQ(text(5, 1), "... .. p02 S91");
  EXPECT_EQ(text(6, 1), "B-9 02 g02 Z7F");
  EXPECT_EQ(text(7, 1), "... .. h07 .00");
  EXPECT_EQ(text(8, 1), "... .. ... .00");
  mgm_close(song);
}

// The same sample data stored every way the format has.
TEST(ItLoader, SampleStoragesGiveTheSameValues) {
  std::vector<int16_t> wave(70000);
  for (size_t i = 0; i < wave.size(); ++i)
    wave[i] = int16_t((int32_t(i * 2654435761u >> 20) & 0x3FFF) - 0x2000 + int32_t((i % 300) * 40));
  struct Case {
    const char* name;
    bool sixteen, unsignedData, stereo;
    int compression;
  } cases[] = {
      {"8-bit signed", false, false, false, 0},   {"8-bit unsigned", false, true, false, 0},
      {"16-bit signed", true, false, false, 0},   {"16-bit unsigned", true, true, false, 0},
      {"8-bit 2.14", false, false, false, 214},   {"8-bit 2.15", false, false, false, 215},
      {"16-bit 2.14", true, false, false, 214},   {"16-bit 2.15", true, false, false, 215},
      {"16-bit stereo", true, false, true, 0},    {"8-bit stereo 2.15", false, false, true, 215},
  };
  for (const Case& c : cases) {
    ItTestModule m = OneSampleModule({{0, 0, 60, 1}});
    ItTestSample& s = m.samples[0];
    s.loop = false;
    s.sixteenBit = c.sixteen;
    s.unsignedData = c.unsignedData;
    s.compression = c.compression;
    s.left = wave;
    if (!c.sixteen)
      for (int16_t& v : s.left) v = int16_t(uint16_t(v) & 0xFF00);
    if (c.stereo) {
      s.right = s.left;
      for (int16_t& v : s.right) v = int16_t(-v & (c.sixteen ? 0xFFFF : 0xFF00));
    }
    LoadedIt loaded(m);
    ASSERT_TRUE(loaded.loaded) << c.name << ": " << loaded.report.message;
    EXPECT_FALSE(loaded.report.truncated) << c.name;
    const mgm::Sample* sample = loaded.it().samples[0].looped;
    ASSERT_NE(sample, nullptr) << c.name;
    ASSERT_EQ(sample->length, int32_t(wave.size())) << c.name;
    EXPECT_EQ(sample->is16Bit, c.sixteen ? 1 : 0) << c.name;
    int wrong = 0;
    for (size_t i = 0; i < wave.size(); ++i) {
      const int32_t expected = c.stereo ? (int32_t(s.left[i]) + s.right[i]) >> 1 : s.left[i];
      if (sample->data[i] != expected && ++wrong < 4) ADD_FAILURE() << c.name << " at " << i;
    }
    EXPECT_EQ(wrong, 0) << c.name;
  }
}

TEST(ItLoader, LoopsAndSustainLoops) {
  struct Case {
    const char* name;
    bool loop, pingPong;
    uint32_t start, end;
    bool sustain;
    uint32_t sustainStart, sustainEnd;
    uint8_t loopType;
    int32_t loopStart, loopLength;
    bool sustained;
  } cases[] = {
      {"forward", true, false, 100, 600, false, 0, 0, 1, 100, 500, false},
      {"ping-pong", true, true, 100, 600, false, 0, 0, 2, 100, 500, false},
      {"end past the data cut to it", true, false, 100, 5000, false, 0, 0, 1, 100, 924, false},
      {"empty loop dropped", true, false, 600, 600, false, 0, 0, 0, 0, 1024, false},
      {"start past the end dropped", true, false, 2000, 3000, false, 0, 0, 0, 0, 1024, false},
      {"sustain loop beside a loop", true, false, 0, 1024, true, 10, 20, 1, 0, 1024, true},
      {"sustain loop alone", false, false, 0, 0, true, 10, 20, 0, 0, 1024, true},
  };
  for (const Case& c : cases) {
    ItTestModule m = OneSampleModule({{0, 0, 60, 1}});
    ItTestSample& s = m.samples[0];
    s.loop = c.loop;
    s.pingPong = c.pingPong;
    s.loopStart = c.start;
    s.loopEnd = c.end;
    s.sustain = c.sustain;
    s.sustainPingPong = true;
    s.sustainStart = c.sustainStart;
    s.sustainEnd = c.sustainEnd;
    LoadedIt loaded(m);
    ASSERT_TRUE(loaded.loaded) << c.name;
    const mgm::ItSample& it = loaded.it().samples[0];
    EXPECT_EQ(it.looped->loopType, c.loopType) << c.name;
    EXPECT_EQ(it.looped->loopStart, c.loopStart) << c.name;
    EXPECT_EQ(it.looped->loopLength, c.loopLength) << c.name;
    // The guard after the loop: the loop's start, or its last value for ping-pong.
    const int32_t end = it.looped->loopStart + it.looped->loopLength;
    if (c.loopType == 1) {
      EXPECT_EQ(it.looped->data[end], it.looped->data[it.looped->loopStart]) << c.name;
    }
    if (c.loopType == 2) {
      EXPECT_EQ(it.looped->data[end], it.looped->data[end - 1]) << c.name;
    }
    ASSERT_EQ(it.sustained != nullptr, c.sustained) << c.name;
    if (c.sustained) {
      EXPECT_EQ(it.sustained->loopType, 2) << c.name;
      EXPECT_EQ(it.sustained->loopStart, int32_t(c.sustainStart)) << c.name;
      EXPECT_EQ(it.sustained->loopLength, int32_t(c.sustainEnd - c.sustainStart)) << c.name;
    }
  }
}

ItTestInstrument EnvelopedInstrument() {
  ItTestInstrument in;
  in.nna = 2;
  in.dct = 1;
  in.dca = 0;
  in.fadeout = 256;
  in.noteMap = {{60, {72, 1}}, {61, {61, 0}}};
  in.volume.flags = 1 | 2 | 4;
  in.volume.points = {{0, 64}, {10, 32}, {20, 48}, {30, 0}};
  in.volume.loopStart = 1;
  in.volume.loopEnd = 2;
  in.volume.sustainStart = 0;
  in.volume.sustainEnd = 1;
  in.panning.flags = 1;
  in.panning.points = {{0, -32}, {8, 40}};  // 40 is beyond IT's range
  return in;
}

TEST(ItLoader, InstrumentsInBothLayouts) {
  for (uint16_t compatible : {uint16_t{0x0214}, uint16_t{0x0100}}) {
    ItTestModule m = OneSampleModule({{0, 0, 60, 1}});
    m.compatibleWith = compatible;
    m.instruments.push_back(EnvelopedInstrument());
    LoadedIt loaded(m);
    ASSERT_TRUE(loaded.loaded) << loaded.report.message;
    const ItModule& it = loaded.it();
    ASSERT_EQ(it.numInstruments, 1);
    const mgm::ItInstrument& in = it.instruments[0];
    const bool old = compatible < 0x200;
    EXPECT_EQ(in.nna, 2) << compatible;
    EXPECT_EQ(in.dct, 1) << compatible;
    EXPECT_EQ(in.fadeout, 256) << compatible;
    EXPECT_EQ(in.noteMap[60][0], 72) << compatible;
    EXPECT_EQ(in.noteMap[60][1], 1) << compatible;
    EXPECT_EQ(in.noteMap[61][1], 0) << compatible;
    EXPECT_EQ(in.volume.flags & 7, 7) << compatible;
    ASSERT_EQ(in.volume.points, 4) << compatible;
    EXPECT_EQ(in.volume.tick[2], 20) << compatible;
    EXPECT_EQ(in.volume.value[1], 32) << compatible;
    EXPECT_EQ(in.volume.loopEnd, 2) << compatible;
    // The old layout has no panning envelope; the new one clamps to -32 ... 32.
    EXPECT_EQ(in.panning.points, old ? 0 : 2) << compatible;
    if (!old) {
      EXPECT_EQ(in.panning.value[1], 32);
    }
    // The view the queries read: one instrument, its one sample.
    const std::vector<uint8_t> image = BuildIt(m);
    mgm_song* song = mgm_open_memory(image.data(), image.size(), nullptr, nullptr);
    ASSERT_NE(song, nullptr);
    mgm_instrument view{};
    ASSERT_EQ(mgm_get_instrument(song, 0, &view), MGM_OK);
    EXPECT_STREQ(view.name, "instrument");
    EXPECT_EQ(view.samples, 1u);
    mgm_close(song);
  }
}

TEST(ItLoader, EnvelopeLoopsBeyondThePointsAreDropped) {
  ItTestModule m = OneSampleModule({{0, 0, 60, 1}});
  ItTestInstrument in = EnvelopedInstrument();
  in.volume.loopEnd = 9;
  in.volume.sustainStart = 3;
  in.volume.sustainEnd = 2;
  in.volume.points = {{0, 64}, {10, 32}, {5, 48}, {30, 0}};  // a tick falling back
  m.instruments.push_back(in);
  LoadedIt loaded(m);
  ASSERT_TRUE(loaded.loaded);
  const mgm::ItEnvelope& e = loaded.it().instruments[0].volume;
  EXPECT_EQ(e.flags & 6, 0);
  EXPECT_EQ(e.tick[2], 10);
}

TEST(ItLoader, FilterMacrosDefaultOrEmbedded) {
  ItTestModule m = OneSampleModule({{0, 0, 60, 1}});
  {
    LoadedIt loaded(m);
    ASSERT_TRUE(loaded.loaded);
    EXPECT_EQ(loaded.it().parameteredMacro[0], 0);     // SF0: Zxx sets the cutoff
    EXPECT_EQ(loaded.it().parameteredMacro[1], 0xFF);
    EXPECT_EQ(loaded.it().fixedMacro[2][0], 1);        // Z82: resonance 16
    EXPECT_EQ(loaded.it().fixedMacro[2][1], 16);
    EXPECT_EQ(loaded.it().fixedMacro[16][0], 0xFF);    // Z90: nothing
  }
  m.embedMidi = true;
  m.editHistory = 2;  // before the configuration
  m.parameteredMacros = {"F0F001z", "F0F000z"};
  m.fixedMacros = {"F0 F0 00 40", "f0f00110", "90 40 7F"};
  LoadedIt loaded(m);
  ASSERT_TRUE(loaded.loaded);
  EXPECT_EQ(loaded.it().parameteredMacro[0], 1);
  EXPECT_EQ(loaded.it().parameteredMacro[1], 0);
  EXPECT_EQ(loaded.it().fixedMacro[0][0], 0);
  EXPECT_EQ(loaded.it().fixedMacro[0][1], 0x40);
  EXPECT_EQ(loaded.it().fixedMacro[1][0], 1);
  EXPECT_EQ(loaded.it().fixedMacro[1][1], 0x10);
  EXPECT_EQ(loaded.it().fixedMacro[2][0], 0xFF);
}

TEST(ItLoader, RefusalsSayWhy) {
  struct Case {
    const char* name;
    void (*change)(ItTestModule&);
    mgm::LoadFailure failure;
  } cases[] = {
      {"no orders", [](ItTestModule& m) { m.orders = {255, 0}; }, mgm::LoadFailure::NotModule},
      {"only skips", [](ItTestModule& m) { m.orders = {254, 254}; }, mgm::LoadFailure::NotModule},
      {"too many patterns", [](ItTestModule& m) { m.patterns.resize(241); }, mgm::LoadFailure::BeyondLimits},
      {"rows beyond 1024", [](ItTestModule& m) { m.patterns[0].rows = 1025; }, mgm::LoadFailure::BeyondLimits},
  };
  for (const Case& c : cases) {
    ItTestModule m = OneSampleModule({{0, 0, 60, 1}});
    c.change(m);
    LoadedIt loaded(m);
    EXPECT_FALSE(loaded.loaded) << c.name;
    EXPECT_EQ(loaded.report.failure, c.failure) << c.name;
    EXPECT_NE(loaded.report.message[0], 0) << c.name;
  }
}

// Every cut of a file loads (what is missing is silence) or is refused,
// and the song then plays.
TEST(ItLoader, EveryCutLoadsSafely) {
  ItTestModule m = OneSampleModule({{0, 0, 60, 1, 40, 8, 0x44}, {4, 1, 62, 1}});
  m.samples[0].compression = 215;
  m.samples.push_back(m.samples[0]);
  m.samples[1].compression = 0;
  m.samples[1].sixteenBit = true;
  m.instruments.push_back(EnvelopedInstrument());
  m.message = "a message";
  const std::vector<uint8_t> image = BuildIt(m);
  int loadedCuts = 0;
  for (size_t cut = 0; cut < image.size(); cut += cut < 1600 ? 7 : 211) {
    std::vector<uint8_t> part(image.begin(), image.begin() + static_cast<long>(cut));
    mgm_error error{};
    mgm_song* song = mgm_open_memory(part.data(), part.size(), nullptr, &error);
    if (song == nullptr) {
      EXPECT_NE(error.code, MGM_OK) << cut;
      continue;
    }
    ++loadedCuts;
    int16_t frames[2 * 512];
    for (int i = 0; i < 8; ++i) mgm_render_s16(song, frames, 512);
    mgm_close(song);
  }
  EXPECT_GT(loadedCuts, 10);
}

TEST(ItLoader, SamplesClaimNoMoreThanTheFileHolds) {
  ItTestModule m = OneSampleModule({{0, 0, 60, 1}});
  for (int i = 0; i < 200; ++i) m.samples.push_back(m.samples[0]);
  std::vector<uint8_t> image = BuildIt(m);
  // Every sample header claims 64M points of the same data.
  for (size_t at = 0; at + 4 <= image.size(); ++at) {
    if (image[at] == 'I' && image[at + 1] == 'M' && image[at + 2] == 'P' && image[at + 3] == 'S') {
      image[at + 0x30] = 0;
      image[at + 0x31] = 0;
      image[at + 0x32] = 0;
      image[at + 0x33] = 4;
      image[at + 0x12] |= 8;  // and compressed
    }
  }
  LoadedIt loaded(image);
  if (loaded.loaded) {
    EXPECT_TRUE(loaded.report.truncated);
    EXPECT_LT(loaded.report.heapBytes, 64u << 20);
  } else {
    EXPECT_EQ(loaded.report.failure, mgm::LoadFailure::BeyondLimits);
  }
}

// Hand-made bit streams: each way of changing the width, a bad width, a
// stream cut short.
TEST(ItDecompress, WidthChangesAndBadStreams) {
  struct Bits {
    std::vector<uint8_t> bytes;
    uint32_t bit = 0;
    Bits& Put(uint32_t value, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i, ++bit) {
        if ((bit & 7) == 0) bytes.push_back(0);
        bytes.back() |= uint8_t(((value >> i) & 1) << (bit & 7));
      }
      return *this;
    }
  };
  int16_t out[8];
  {
    // 9 bits: 5; then width 3 (0x100 | 2); deltas -1 and 3; the width-3
    // change code 4 and 3 bits naming 6 (at or above the width: one more,
    // 7); then a 7-bit delta -2.
    Bits b;
    b.Put(5, 9).Put(0x100 | 2, 9).Put(7, 3).Put(3, 3).Put(4, 3).Put(5, 3).Put(0x7E, 7);
    ASSERT_EQ(mgm::DecodeItBlock(b.bytes.data(), b.bytes.size(), false, false, out, 4), 4u);
    EXPECT_EQ(out[0], 5 * 256);
    EXPECT_EQ(out[1], 4 * 256);
    EXPECT_EQ(out[2], 7 * 256);
    EXPECT_EQ(out[3], 5 * 256);
  }
  {
    // Width 8's border values 124 ... 131 name widths; 2.15 sums twice.
    Bits b;
    b.Put(0x100 | 7, 9).Put(1, 8).Put(124 + 2, 8).Put(1, 3);
    ASSERT_EQ(mgm::DecodeItBlock(b.bytes.data(), b.bytes.size(), false, true, out, 2), 2u);
    EXPECT_EQ(out[0], 1 * 256);
    EXPECT_EQ(out[1], 3 * 256);  // sums 1, 2; twice: 1, 3
  }
  {
    // A width of 0 (0x1FF + 1) is no width: the block stops, the rest is 0.
    Bits b;
    b.Put(9, 9).Put(0x1FF, 9).Put(0xFF, 8);
    EXPECT_EQ(mgm::DecodeItBlock(b.bytes.data(), b.bytes.size(), false, false, out, 8), 1u);
    EXPECT_EQ(out[0], 9 * 256);
    EXPECT_EQ(out[1], 0);
  }
  {
    // 16-bit: 17 bits, then a cut stream.
    Bits b;
    b.Put(0x1234, 17).Put(0x10000 | 15, 17).Put(0x7F, 7);
    EXPECT_EQ(mgm::DecodeItBlock(b.bytes.data(), b.bytes.size(), true, false, out, 8), 1u);
    EXPECT_EQ(out[0], 0x1234);
  }
  EXPECT_EQ(mgm::DecodeItBlock(nullptr, 0, false, false, out, 8), 0u);
}

}  // namespace
