// The loader: header checks, patterns and cells, instruments, samples.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "tests/music/loader_fixture.h"

namespace {

const Sample& SampleOf(const Song& song, int instrument, int sample) {
  return *song.instruments[instrument].samples[sample];
}

// ---- Header checks --------------------------------------------------------

struct HeaderCase {
  const char* name;
  std::function<void(XmModule&)> change;
  bool accepted;
  const char* reason = nullptr;  // the whole reason, where it names numbers
  LoadFailure kind = LoadFailure::None;
};

class HeaderLimits : public LoaderTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderLimits, AcceptsOrRejects) {
  XmModule m;
  m.channels = 2;
  m.patterns = {EmptyPattern(4)};
  GetParam().change(m);
  const int result = Load(m);
  EXPECT_EQ(result != 0, GetParam().accepted);
  EXPECT_EQ(report().failure, GetParam().kind);
  if (result == 0) {
    EXPECT_STRNE(report().message, "");
    if (GetParam().reason != nullptr) {
      EXPECT_STREQ(report().message, GetParam().reason);
    }
    EXPECT_EQ(song().patterns, nullptr);
  } else {
    EXPECT_STREQ(report().message, "");
  }
}

XmSample LongSample(XmSampleKind kind, uint32_t lengthField) {
  XmSample s;
  s.kind = kind;
  s.lengthField = lengthField;
  s.rawData = std::vector<uint8_t>{1, 2};  // the data starts inside the image
  return s;
}

XmInstrument WithSamples(int count, uint32_t sampleHeaderSize = 40) {
  XmInstrument in;
  in.samples.assign(size_t(count), Sample8({}));
  in.sampleHeaderSize = sampleHeaderSize;
  return in;
}

const HeaderCase kHeaderCases[] = {
    {"NoPatterns", [](XmModule& m) { m.numPatternsField = 0; }, false, nullptr, LoadFailure::NotModule},
    {"SongLength0", [](XmModule& m) { m.songLengthField = 0; }, false, nullptr, LoadFailure::NotModule},
    {"SongLength256", [](XmModule& m) { m.songLengthField = 256; }, true},
    {"SongLength257", [](XmModule& m) { m.songLengthField = 257; }, false,
     "song length 257 is outside 1 ... 256", LoadFailure::BeyondLimits},
    {"Channels0", [](XmModule& m) { m.channels = 0; }, false, "0 channels (1 ... 64 allowed)", LoadFailure::BeyondLimits},
    {"Channels1", [](XmModule& m) { m.channels = 1; }, true},
    {"Channels64", [](XmModule& m) { m.channels = 64; }, true},
    {"Channels65", [](XmModule& m) { m.channels = 65; }, false,
     "65 channels (1 ... 64 allowed)", LoadFailure::BeyondLimits},
    {"Channels256ReadAs0", [](XmModule& m) { m.channels = 256; }, false,
     "256 channels (1 ... 64 allowed)", LoadFailure::BeyondLimits},
    {"Rows256", [](XmModule& m) { m.patterns = {EmptyPattern(256)}; }, true},
    {"Rows257", [](XmModule& m) { m.patterns = {EmptyPattern(257)}; }, false,
     "pattern 0 has 257 rows (1 ... 256 allowed)", LoadFailure::BeyondLimits},
    {"Rows0", [](XmModule& m) { m.patterns = {EmptyPattern(0)}; m.patterns[0].raw = {0x80}; },
     false, nullptr, LoadFailure::NotModule},
    {"Rows0Unstored",
     [](XmModule& m) {
       m.patterns = {EmptyPattern(0)};
       m.patterns[0].packedSizeField = 0;
     },
     true},
    {"Rows300Unstored",
     [](XmModule& m) {
       m.patterns = {EmptyPattern(300)};
       m.patterns[0].packedSizeField = 0;
     },
     true},
    {"Samples16", [](XmModule& m) { m.instruments = {WithSamples(16)}; }, true},
    {"Samples17", [](XmModule& m) { m.instruments = {WithSamples(17)}; }, false,
     "instrument 1 has 17 samples (at most 16)", LoadFailure::BeyondLimits},
    {"SampleCountHighByteIgnored",
     [](XmModule& m) {
       m.instruments = {WithSamples(0)};
       m.instruments[0].numSamplesField = 0x100;
     },
     true},
    {"SampleHeader40", [](XmModule& m) { m.instruments = {WithSamples(2, 40)}; }, true},
    {"SampleHeader41", [](XmModule& m) { m.instruments = {WithSamples(2, 41)}; }, false,
     "instrument 1: sample header size 41 is above 40", LoadFailure::BeyondLimits},
    {"SampleHeader41WithoutSamples", [](XmModule& m) { m.instruments = {WithSamples(0, 41)}; },
     true},
    {"Length8Bit4194303",
     [](XmModule& m) { m.instruments = {WithSamples(0)};
       m.instruments[0].samples = {LongSample(XmSampleKind::Bits8, 4194303)}; },
     true},
    {"Length8Bit4194304",
     [](XmModule& m) { m.instruments = {WithSamples(0)};
       m.instruments[0].samples = {LongSample(XmSampleKind::Bits8, 4194304)}; },
     false, "instrument 1, sample 1: 4194304 samples (at most 4194303)",
     LoadFailure::BeyondLimits},
    {"Length8BitTopBitSet",
     [](XmModule& m) { m.instruments = {WithSamples(0)};
       m.instruments[0].samples = {LongSample(XmSampleKind::Bits8, 0x80000010u)}; },
     false, "instrument 1, sample 1: 2147483664 samples (at most 4194303)",
     LoadFailure::BeyondLimits},
    {"Length16Bit8388607Halved",
     [](XmModule& m) { m.instruments = {WithSamples(0)};
       m.instruments[0].samples = {LongSample(XmSampleKind::Bits16, 8388607)}; },
     true},
    {"Length16Bit8388608Halved",
     [](XmModule& m) { m.instruments = {WithSamples(0)};
       m.instruments[0].samples = {LongSample(XmSampleKind::Bits16, 8388608)}; },
     false, nullptr, LoadFailure::BeyondLimits},
    // BPM above 255 plays at 255.
    {"Bpm65535", [](XmModule& m) { m.bpm = 65535; m.channels = 64; }, true},
    {"SampleDataBeyondTheImage",
     [](XmModule& m) { m.instruments = {WithSamples(0)};
       m.instruments[0].samples = {LongSample(XmSampleKind::Bits8, 100),
                                   LongSample(XmSampleKind::Bits8, 100)};
       m.instruments[0].samples[1].rawData = std::vector<uint8_t>{}; },
     false, "instrument 1, sample 2: the file ends before its data",
     LoadFailure::Truncated},
};

INSTANTIATE_TEST_SUITE_P(Cases, HeaderLimits, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, ChannelCountUsesTheLowByteOnly) {
  XmModule m;
  m.channels = 260;
  ASSERT_NE(Load(m), 0);
  EXPECT_EQ(song().numChannels, 4);
  EXPECT_EQ(song().fileChannels, 4);
  EXPECT_EQ(song().globalVolumeSlideMemory, 1);
}

// What a refusal says of images that are no module or are cut short.
TEST_F(LoaderTest, ShortAndForeignImagesAreNamedForWhatTheyAre) {
  XmModule m;
  m.instruments = {OneInstrument({Sample8({1, 2, 3})}).instruments[0]};
  const std::vector<uint8_t> image = BuildXm(m);
  std::vector<uint8_t> foreign = image;
  std::memcpy(foreign.data(), "Extended Mosaic: ", 17);
  foreign[64] = 0;  // song length 0
  foreign[65] = 0;
  std::vector<uint8_t> text(1000, 'a');
  std::vector<uint8_t> bigHeader = image;
  bigHeader[61] = 0x10;  // header size 4096 + 20, past the image's end
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    LoadFailure kind;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", {}, LoadFailure::NotModule, "not an XM module"},
      {"ID text only", {image.begin(), image.begin() + 17}, LoadFailure::Truncated,
       "the file ends inside its header"},
      {"cut inside the ID text", {image.begin(), image.begin() + 9}, LoadFailure::Truncated,
       "the file ends inside its header"},
      {"80 bytes", {image.begin(), image.begin() + 80}, LoadFailure::Truncated,
       "the file ends inside its header"},
      {"335 bytes", {image.begin(), image.begin() + 335}, LoadFailure::Truncated,
       "the file ends inside its header"},
      {"header size past the end", bigHeader, LoadFailure::Truncated,
       "the file ends inside its header"},
      {"short text", {text.begin(), text.begin() + 100}, LoadFailure::NotModule, "not an XM module"},
      {"text", text, LoadFailure::NotModule, "not an XM module"},
      {"another ID, song length 0", foreign, LoadFailure::NotModule, "not an XM module"},
  };
  for (const Case& c : cases) {
    for (bool fromFile : {false, true}) {
      const int result = fromFile ? LoadFile(WriteFile(c.bytes)) : LoadMemory(c.bytes);
      EXPECT_EQ(result, 0) << c.name;
      EXPECT_EQ(report().failure, c.kind) << c.name << (fromFile ? " (file)" : "");
      EXPECT_STREQ(report().message, c.reason) << c.name << (fromFile ? " (file)" : "");
    }
  }
  // The whole image loads; one without the ID text too, when it makes sense.
  ASSERT_NE(LoadMemory(image), 0);
  EXPECT_EQ(report().failure, LoadFailure::None);
  std::vector<uint8_t> unlabelled = image;
  std::memset(unlabelled.data(), ' ', 17);
  EXPECT_NE(LoadMemory(unlabelled), 0);
}

TEST_F(LoaderTest, FoldersMissingFilesAndPipes) {
  EXPECT_EQ(LoadFile(::testing::TempDir()), 0);
  EXPECT_EQ(report().failure, LoadFailure::CannotRead);
  EXPECT_STREQ(report().message, "is a directory");
  EXPECT_EQ(LoadFile(::testing::TempDir() + "no such module.xm"), 0);
  EXPECT_EQ(report().failure, LoadFailure::CannotRead);
  EXPECT_STREQ(report().message, "cannot be opened");

  // A pipe is read from its start, as far as the loader asks: the same song
  // as from memory.
  XmModule m = OneInstrument({Sample16(std::vector<int32_t>(30000, 1234), 1, 0, 30000)});
  m.patterns = {XmPattern{.rows = 2, .events = {{1, 0, {49, 1}}}}};
  const std::vector<uint8_t> image = BuildXm(m);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::thread writer([&] {
    size_t done = 0;
    while (done < image.size()) {
      ssize_t n = write(ends[1], image.data() + done, std::min<size_t>(1000, image.size() - done));
      if (n <= 0) break;
      done += size_t(n);
    }
    close(ends[1]);
  });
  const int loaded = LoadFile("/dev/fd/" + std::to_string(ends[0]));
  writer.join();
  close(ends[0]);
  ASSERT_NE(loaded, 0) << report().message;
  EXPECT_EQ(SampleOf(song(), 0, 0).length, 30000);
  EXPECT_EQ(SampleOf(song(), 0, 0).data[29999], 1234);
  EXPECT_EQ(song().patterns[0].cells[1 * 1].note, 49);
}

TEST_F(LoaderTest, PatternCellsFollowTheStatedHeaderLength) {
  // Lengths beyond 9 skip their extra bytes; a length below 9 counts as 9.
  for (uint32_t length : {9u, 10u, 13u, 200u, 8u, 0u}) {
    XmModule m = OneInstrument({Sample8({5, 6, 7})});
    m.patterns = {XmPattern{.rows = 2, .events = {{0, 0, {49, 1, 0x30}}}, .headerLength = length},
                  XmPattern{.rows = 3, .events = {{2, 0, {50, 1}}}, .headerLength = length}};
    m.orders = {0, 1};
    ASSERT_NE(Load(m), 0) << length;
    EXPECT_EQ(song().patterns[0].cells[0].note, 49) << length;
    EXPECT_EQ(song().patterns[0].cells[0].volume, 0x30) << length;
    EXPECT_EQ(song().patterns[1].rows, 3) << length;
    EXPECT_EQ(song().patterns[1].cells[2].note, 50) << length;
    EXPECT_EQ(SampleOf(song(), 0, 0).data[2], 7 * 256) << length;
  }
}

TEST_F(LoaderTest, HeaderBpmAbove1000IsTaken1000) {
  struct Case {
    uint16_t bpm;
    uint16_t taken;
    int32_t tickFrames;
  };
  for (const Case& c : {Case{255, 255, 470}, Case{300, 300, 400}, Case{1000, 1000, 120},
                        Case{1001, 1000, 120}, Case{65535, 1000, 120}}) {
    XmModule m;
    m.bpm = c.bpm;
    ASSERT_NE(Load(m), 0);
    EXPECT_EQ(song().defaultBpm, c.taken) << c.bpm;
    EXPECT_EQ(song().tickFrames, c.tickFrames) << c.bpm;
  }
}

TEST_F(LoaderTest, FillsTheSongRecord) {
  XmModule m;
  m.channels = 3;
  m.flags = 1;
  m.tempo = 5;
  m.bpm = 150;
  m.restart = 1;
  m.orders = {0, 0, 0};
  m.numInstrumentsField = 0x300;  // low byte 0
  ASSERT_NE(Load(m), 0);
  EXPECT_EQ(song().songLength, 3);
  EXPECT_EQ(song().restartPosition, 1);
  EXPECT_EQ(song().numInstruments, 0x300);
  EXPECT_EQ(song().flags, 1);
  EXPECT_EQ(song().defaultTempo, 5);
  EXPECT_EQ(song().defaultBpm, 150);
  EXPECT_EQ(song().speed, 5);
  EXPECT_EQ(song().globalVolume, 64);
  EXPECT_EQ(song().tickFrames, 800);
  EXPECT_EQ(song().tickFramesLeft, 0);
  EXPECT_EQ(song().tick, 0);
  EXPECT_EQ(song().patternDelayTicks, 0);
  EXPECT_EQ(song().nextOrder.load(), 0);
  EXPECT_EQ(song().nextRow.load(), 0);
  EXPECT_EQ(song().numChannels, 3);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(song().voices[2 * c].step, uint64_t(1) << 32);
    EXPECT_EQ(song().voices[2 * c + 1].step, 0u);
    EXPECT_EQ(song().voices[2 * c].sample, nullptr);
    EXPECT_EQ(song().channels[c].voice, &song().voices[2 * c]);
  }
}

TEST_F(LoaderTest, TickFramesForBpm0) {
  XmModule m;
  m.bpm = 0;
  ASSERT_NE(Load(m), 0);
  EXPECT_EQ(song().tickFrames, 120000);
}

TEST_F(LoaderTest, TitleKeepsPrintableBytesOnly) {
  struct Case {
    std::string stored;
    const char* title;
  };
  const Case cases[] = {
      {std::string("AB\x01" "C\xE9" "D"), "ABCD"},
      {"12345678901234567890", "12345678901234567890"},
      {std::string(" x\x7F\x80\x1F"), " x\x7F"},
      {"", ""},
  };
  for (const Case& c : cases) {
    XmModule m;
    m.title = c.stored;
    ASSERT_NE(Load(m), 0);
    EXPECT_STREQ(song().title, c.title);
  }
}

TEST_F(LoaderTest, PatternsStartAfterTheHeaderSize) {
  XmModule m;
  m.channels = 1;
  m.headerSize = 300;
  m.patterns = {XmPattern{.rows = 2, .events = {{1, 0, {12, 0, 0, 0, 0}}}}};
  ASSERT_NE(Load(m), 0);
  EXPECT_EQ(song().patterns[0].rows, 2);
  EXPECT_EQ(song().patterns[0].cells[1].note, 12);
}

// ---- Patterns -----------------------------------------------------------

TEST_F(LoaderTest, OrderTableRaisesThePatternCountWithBlankPatterns) {
  XmModule m;
  m.channels = 2;
  m.orders = {0, 1, 4};
  m.patterns = {EmptyPattern(8), EmptyPattern(16)};
  std::vector<uint8_t> image = BuildXm(m);
  image[80 + 3] = 9;  // beyond the song length: does not count
  ASSERT_NE(LoadMemory(image), 0);
  EXPECT_EQ(song().numPatterns, 5);
  EXPECT_EQ(song().patterns[1].rows, 16);
  EXPECT_NE(song().patterns[1].packedSize, 0);
  for (int p = 2; p <= 4; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(song().patterns[p].rows, 64);
    EXPECT_EQ(song().patterns[p].packedSize, 0);
    ASSERT_NE(song().patterns[p].cells, nullptr);
    for (int i = 0; i < 64 * 2; ++i) EXPECT_EQ(song().patterns[p].cells[i].note, 0);
  }
}

TEST_F(LoaderTest, PatternCountCoversTheOrderTable) {
  struct Case {
    int stored;
    std::vector<uint8_t> orders;
    int expect;
  };
  const Case cases[] = {{3, {0}, 3}, {3, {2, 1}, 3}, {3, {3}, 4}, {1, {0}, 1}, {1, {255}, 256}};
  for (const Case& c : cases) {
    XmModule m;
    m.channels = 1;
    m.orders = c.orders;
    m.patterns.assign(size_t(c.stored), EmptyPattern(2));
    ASSERT_NE(Load(m), 0);
    EXPECT_EQ(song().numPatterns, c.expect);
    EXPECT_EQ(song().patterns[c.expect - 1].rows, c.expect > c.stored ? 64 : 2);
  }
}

TEST_F(LoaderTest, UnstoredPatternKeepsItsRowsAndNoCells) {
  XmModule m;
  m.channels = 1;
  m.orders = {0, 1};
  m.patterns = {EmptyPattern(32), XmPattern{.rows = 3, .events = {{2, 0, {5, 0, 0, 0, 0}}}}};
  m.patterns[0].packedSizeField = 0;
  ASSERT_NE(Load(m), 0);
  EXPECT_EQ(song().patterns[0].rows, 32);
  EXPECT_EQ(song().patterns[0].packedSize, 0);
  EXPECT_EQ(song().patterns[0].cells, nullptr);
  // The next header follows the first at once.
  EXPECT_EQ(song().patterns[1].rows, 3);
  EXPECT_EQ(song().patterns[1].cells[2].note, 5);
}

TEST_F(LoaderTest, DecodesCellBytes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    Cell cell;
  };
  // Two instruments in the module; numbers up to 128 are kept all the same
  // (a note with one plays nothing), above 128 they become 0.
  const Case cases[] = {
      {"0x80 is empty", {0x80}, {0, 0, 0, 0, 0}},
      {"0x98 effect and param", {0x98, 0x0F, 0x06}, {0, 0, 0, 0x0F, 0x06}},
      {"0x9F everything", {0x9F, 97, 2, 0x40, 0x0A, 0x11}, {97, 2, 0x40, 0x0A, 0x11}},
      {"0x83 note and instrument", {0x83, 49, 1}, {49, 1, 0, 0, 0}},
      {"0x84 volume only", {0x84, 0x30}, {0, 0, 0x30, 0, 0}},
      {"plain 0x31", {0x31, 1, 0x20, 0x0C, 0x10}, {0x31, 1, 0x20, 0x0C, 0x10}},
      {"plain, instrument at the count", {0x10, 2, 0, 0, 0}, {0x10, 2, 0, 0, 0}},
      {"plain, instrument above the count", {0x10, 3, 0, 0, 0}, {0x10, 3, 0, 0, 0}},
      {"packed, instrument 128", {0x82, 0x80}, {0, 0x80, 0, 0, 0}},
      {"packed, instrument above 128", {0x82, 0x81}, {0, 0, 0, 0, 0}},
      {"plain, instrument 255", {0x10, 0xFF, 0, 0, 0}, {0x10, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmModule m;
    m.channels = 1;
    m.orders = {0, 1};
    // The cell, then a second pattern to show reading resumes after it.
    XmPattern first;
    first.rows = 1;
    first.raw = c.bytes;
    first.packedSizeField = 999;  // not used to find the next pattern
    m.patterns = {first, XmPattern{.rows = 7}};
    m.instruments = {XmInstrument{}, XmInstrument{}};
    ASSERT_NE(Load(m), 0);
    const Cell& got = song().patterns[0].cells[0];
    EXPECT_EQ(got.note, c.cell.note);
    EXPECT_EQ(got.instrument, c.cell.instrument);
    EXPECT_EQ(got.volume, c.cell.volume);
    EXPECT_EQ(got.effect, c.cell.effect);
    EXPECT_EQ(got.param, c.cell.param);
    EXPECT_EQ(song().patterns[1].rows, 7);
  }
}

// ---- Instruments ----------------------------------------------------------

TEST_F(LoaderTest, InstrumentFieldsFadeoutAndEnvelopes) {
  XmModule m = OneInstrument({Sample8({0, 1})});
  XmInstrument& in = m.instruments[0];
  in.keymap[0] = 1;
  in.keymap[95] = 7;
  in.vol = {.points = {{0, 64}, {10, 32}, {20, 0}}, .sustain = 1, .loopStart = 0, .loopEnd = 2,
            .type = 7};
  in.pan = {.points = {{0, 32}}, .type = 1};  // one point: a constant level, still on
  in.vibType = 1;
  in.vibSweep = 2;
  in.vibDepth = 3;
  in.vibRate = 4;
  in.fadeout = 0x9000;
  ASSERT_NE(Load(m), 0);
  const Instrument& got = song().instruments[0];
  EXPECT_EQ(got.keymap[0], 1);
  EXPECT_EQ(got.keymap[95], 7);
  EXPECT_EQ(got.numVolPoints, 3);
  EXPECT_EQ(got.volEnvelope[1].x, 10);
  EXPECT_EQ(got.volEnvelope[1].y, 32);
  EXPECT_EQ(got.volSustain, 1);
  EXPECT_EQ(got.volLoopEnd, 2);
  EXPECT_EQ(got.volType, 7);
  EXPECT_EQ(got.numPanPoints, 1);
  EXPECT_EQ(got.panEnvelope[0].y, 32);
  EXPECT_EQ(got.panType, 1);
  EXPECT_EQ(got.vibType, 1);
  EXPECT_EQ(got.vibSweep, 2);
  EXPECT_EQ(got.vibDepth, 3);
  EXPECT_EQ(got.vibRate, 4);
  EXPECT_EQ(got.fadeout, 0x2000);
  EXPECT_NE(got.samples[0], nullptr);
  EXPECT_EQ(got.samples[1], nullptr);
}

TEST_F(LoaderTest, FadeoutIsDoubledWithWrapAround) {
  const uint16_t cases[][2] = {{0, 0}, {0x400, 0x800}, {0x7FFF, 0xFFFE}, {0x9000, 0x2000},
                               {0xFFFF, 0xFFFE}};
  for (const auto& c : cases) {
    XmModule m = OneInstrument({Sample8({0})});
    m.instruments[0].fadeout = c[0];
    ASSERT_NE(Load(m), 0);
    EXPECT_EQ(song().instruments[0].fadeout, c[1]) << c[0];
  }
}

TEST_F(LoaderTest, EnvelopeNumbersThatNameMissingPointsAreSwitchedOff) {
  struct Case {
    const char* name;
    uint8_t points;
    uint8_t sustain, loopStart, loopEnd, type;
    uint8_t expectPoints, expectType;
  };
  const Case cases[] = {
      {"valid", 3, 1, 0, 2, 7, 3, 7},
      {"two points", 2, 1, 0, 1, 7, 2, 7},
      {"one point: on, a constant level", 1, 0, 0, 0, 7, 1, 7},
      {"one point, sustain and loop beyond it", 1, 1, 0, 1, 7, 1, 1},
      {"no points: off", 0, 0, 0, 0, 7, 0, 0},
      {"sustain at the count", 3, 3, 0, 2, 7, 3, 5},
      {"loop end at the count", 3, 1, 0, 3, 7, 3, 3},
      {"loop start beyond", 3, 1, 200, 2, 7, 3, 3},
      {"13 points", 13, 12, 0, 12, 7, 12, 1},
      {"255 points", 255, 1, 0, 11, 7, 12, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmModule m = OneInstrument({Sample8({0})});
    XmEnvelope e;
    for (int i = 0; i < 12; ++i) e.points.push_back({uint16_t(i * 4), uint16_t(i)});
    e.numPointsField = c.points;
    e.sustain = c.sustain;
    e.loopStart = c.loopStart;
    e.loopEnd = c.loopEnd;
    e.type = c.type;
    m.instruments[0].vol = e;
    m.instruments[0].pan = e;
    ASSERT_NE(Load(m), 0);
    const Instrument& got = song().instruments[0];
    EXPECT_EQ(got.numVolPoints, c.expectPoints);
    EXPECT_EQ(got.volType, c.expectType);
    EXPECT_EQ(got.numPanPoints, c.expectPoints);
    EXPECT_EQ(got.panType, c.expectType);
  }
}

TEST_F(LoaderTest, InstrumentWithoutSamplesKeepsZeros) {
  XmModule m = OneInstrument({});
  m.instruments[0].vol = {.points = {{0, 64}, {10, 0}}, .type = 1};
  m.instruments[0].fadeout = 100;
  m.instruments[0].keymap[3] = 2;
  ASSERT_NE(Load(m), 0);
  const Instrument& got = song().instruments[0];
  EXPECT_EQ(got.numVolPoints, 0);
  EXPECT_EQ(got.volType, 0);
  EXPECT_EQ(got.fadeout, 0);
  EXPECT_EQ(got.keymap[3], 0);
  EXPECT_EQ(got.samples[0], nullptr);
}

TEST_F(LoaderTest, HeaderSizeDecidesWhereTheNextInstrumentStarts) {
  // 29 bytes without samples: the loader reads 33 and steps back 4.
  // 300 bytes with samples: 59 bytes after the 241 read are skipped.
  for (uint32_t first : {29u, 33u, 263u}) {
    SCOPED_TRACE(first);
    XmModule m = OneInstrument({});
    m.instruments[0].headerSize = first;
    XmInstrument second;
    second.headerSize = 300;
    second.fadeout = 3;
    second.samples = {Sample8({5, 6})};
    m.instruments.push_back(second);
    m.instruments.push_back(OneInstrument({Sample8({9})}).instruments[0]);
    ASSERT_NE(Load(m), 0);
    EXPECT_EQ(song().instruments[1].fadeout, 6);
    ASSERT_NE(song().instruments[1].samples[0], nullptr);
    EXPECT_EQ(SampleOf(song(), 1, 0).length, 2);
    EXPECT_EQ(SampleOf(song(), 1, 0).data[1], 6 * 256);
    EXPECT_EQ(SampleOf(song(), 2, 0).data[0], 9 * 256);
  }
}

// ---- Samples --------------------------------------------------------------

TEST_F(LoaderTest, EightBitDeltasBecomeSixteenBitValues) {
  XmSample s = Sample8({0x01, 0x01, 0xFE});
  s.valuesAreDeltas = true;
  ASSERT_NE(Load(OneInstrument({s})), 0);
  const Sample& got = SampleOf(song(), 0, 0);
  EXPECT_EQ(got.length, 3);
  EXPECT_EQ(got.is16Bit, 0);
  EXPECT_EQ(got.data[0], 256);
  EXPECT_EQ(got.data[1], 512);
  EXPECT_EQ(got.data[2], 0);
  EXPECT_EQ(got.data[3], 0);  // no loop: the guard stays 0
}

TEST_F(LoaderTest, SixteenBitDeltasWrap) {
  XmSample s = Sample16({0x7FFF, 0x0001});
  s.valuesAreDeltas = true;
  ASSERT_NE(Load(OneInstrument({s})), 0);
  const Sample& got = SampleOf(song(), 0, 0);
  EXPECT_EQ(got.length, 2);
  EXPECT_EQ(got.is16Bit, 1);
  EXPECT_EQ(got.data[0], 32767);
  EXPECT_EQ(got.data[1], -32768);
}

TEST_F(LoaderTest, OddSixteenBitByteLengthReadsWholeValuesOnly) {
  // 101 bytes: 50 values, 100 bytes read; the next sample's data starts at
  // the 101st byte.
  XmSample odd;
  odd.kind = XmSampleKind::Bits16;
  odd.lengthField = 101;
  std::vector<uint8_t> bytes(101, 0);
  bytes[0] = 0x34;
  bytes[1] = 0x12;
  bytes[100] = 7;
  odd.rawData = bytes;
  XmSample next = Sample8({5, 5});
  next.valuesAreDeltas = true;
  ASSERT_NE(Load(OneInstrument({odd, next})), 0);
  EXPECT_EQ(SampleOf(song(), 0, 0).length, 50);
  EXPECT_EQ(SampleOf(song(), 0, 0).data[0], 0x1234);
  EXPECT_EQ(SampleOf(song(), 0, 0).data[49], 0x1234);
  EXPECT_EQ(SampleOf(song(), 0, 1).data[0], 7 * 256);
  EXPECT_EQ(SampleOf(song(), 0, 1).data[1], 12 * 256);
}

TEST_F(LoaderTest, PackedSamplesDecodeThroughTheTable) {
  std::array<int8_t, 16> table{};
  table[1] = 1;
  table[2] = 2;
  table[3] = -1;
  table[4] = 127;
  // 1, 3, 2, 129 -> wraps to -127, then the odd length's extra value.
  XmSample s = SamplePacked(table, {1, 2, 3, 4, 0});
  s.padNibble = 1;
  ASSERT_NE(Load(OneInstrument({s})), 0);
  const Sample& got = SampleOf(song(), 0, 0);
  EXPECT_EQ(got.length, 5);
  EXPECT_EQ(got.packing, 0xAD);
  EXPECT_EQ(got.is16Bit, 0);
  const int16_t expected[] = {256, 768, 512, -127 * 256, -127 * 256, -126 * 256};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got.data[i], expected[i]) << i;
}

TEST_F(LoaderTest, PackedSampleDataIsFollowedByTheNextSample) {
  std::array<int8_t, 16> table{};
  table[1] = 4;
  XmSample next = Sample8({3});
  ASSERT_NE(Load(OneInstrument({SamplePacked(table, {1, 1, 1}), next})), 0);
  EXPECT_EQ(SampleOf(song(), 0, 0).data[2], 12 * 256);
  EXPECT_EQ(SampleOf(song(), 0, 1).data[0], 3 * 256);
}

TEST_F(LoaderTest, SampleHeaderFieldsAreCopied) {
  XmSample s = Sample8({0, 0, 0, 0});
  s.volume = 48;
  s.finetune = -16;
  s.panning = 200;
  s.relativeNote = -12;
  s.reservedField = 0x11;
  ASSERT_NE(Load(OneInstrument({s})), 0);
  const Sample& got = SampleOf(song(), 0, 0);
  EXPECT_EQ(got.volume, 48);
  EXPECT_EQ(got.finetune, -16);
  EXPECT_EQ(got.panning, 200);
  EXPECT_EQ(got.relativeNote, -12);
  EXPECT_EQ(got.packing, 0x11);
}

TEST_F(LoaderTest, SampleHeadersShorterThanTheirFieldsReadZerosForTheRest) {
  // Size 4 holds the length only: no loop, volume 0, 8-bit; size 13 stops
  // after the volume. The same every time.
  for (int run = 0; run < 3; ++run) {
    XmSample s = Sample16({100, 200, 300, 400}, 1, 1, 2);
    s.volume = 50;
    s.finetune = 9;
    XmModule m = OneInstrument({s, s});
    m.instruments[0].sampleHeaderSize = 4;
    ASSERT_NE(Load(m), 0);
    for (int k = 0; k < 2; ++k) {
      const Sample& got = SampleOf(song(), 0, k);
      EXPECT_EQ(got.length, 8);  // 8 bytes taken as 8-bit samples
      EXPECT_EQ(got.loopType, 0);
      EXPECT_EQ(got.loopStart, 0);
      EXPECT_EQ(got.loopLength, 8);
      EXPECT_EQ(got.volume, 0);
      EXPECT_EQ(got.finetune, 0);
      EXPECT_EQ(got.is16Bit, 0);
    }
    m.instruments[0].sampleHeaderSize = 13;
    ASSERT_NE(Load(m), 0);
    EXPECT_EQ(SampleOf(song(), 0, 1).volume, 50);
    EXPECT_EQ(SampleOf(song(), 0, 1).finetune, 0);
    EXPECT_EQ(SampleOf(song(), 0, 1).loopType, 0);
  }
}

TEST_F(LoaderTest, ShortSampleHeadersLeaveTheRestZero) {
  // 18 bytes: up to the reserved byte; the name is not stored.
  XmModule m = OneInstrument({Sample8({1, 2}), Sample8({3})});
  m.instruments[0].sampleHeaderSize = 18;
  m.instruments[0].samples[0].volume = 33;
  ASSERT_NE(Load(m), 0);
  EXPECT_EQ(SampleOf(song(), 0, 0).volume, 33);
  EXPECT_EQ(SampleOf(song(), 0, 0).data[1], 2 * 256);
  EXPECT_EQ(SampleOf(song(), 0, 1).data[0], 3 * 256);
}

TEST_F(LoaderTest, LoopsAreClampedToTheSample) {
  struct Case {
    const char* name;
    uint32_t start, length;  // header bytes of a 100-byte 8-bit sample
    uint8_t type;
    int32_t expectStart, expectLength;
    uint8_t expectType;
  };
  const Case cases[] = {
      {"forward inside", 10, 20, 1, 10, 20, 1},
      {"ping-pong inside", 10, 20, 2, 10, 20, 2},
      {"type 3 stays", 10, 20, 3, 10, 20, 3},
      {"no loop type", 10, 20, 0, 0, 100, 0},
      {"zero loop length", 10, 0, 1, 0, 100, 0},
      {"start beyond the end", 150, 10, 1, 0, 100, 0},
      {"start at the end", 100, 10, 1, 0, 100, 0},
      {"length past the end", 90, 20, 1, 90, 10, 1},
      {"whole sample", 0, 100, 2, 0, 100, 2},
      {"start with the top bit", 0x80000000u, 20, 1, 0, 100, 0},
      {"length with the top bit", 10, 0xFFFFFFF0u, 1, 10, 90, 1},
  };
  std::vector<int32_t> values(100, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmSample s = Sample8(values);
    s.loopStartField = c.start;
    s.loopLengthField = c.length;
    s.loopType = c.type;
    ASSERT_NE(Load(OneInstrument({s})), 0);
    const Sample& got = SampleOf(song(), 0, 0);
    EXPECT_EQ(got.length, 100);
    EXPECT_EQ(got.loopStart, c.expectStart);
    EXPECT_EQ(got.loopLength, c.expectLength);
    EXPECT_EQ(got.loopType, c.expectType);
  }
}

TEST_F(LoaderTest, SixteenBitLoopsAreHalved) {
  XmSample s = Sample16(std::vector<int32_t>(40, 0), 1, 10, 20);  // bytes 20 and 40
  ASSERT_NE(Load(OneInstrument({s})), 0);
  EXPECT_EQ(SampleOf(song(), 0, 0).length, 40);
  EXPECT_EQ(SampleOf(song(), 0, 0).loopStart, 10);
  EXPECT_EQ(SampleOf(song(), 0, 0).loopLength, 20);
}

TEST_F(LoaderTest, GuardValueFollowsTheLoop) {
  struct Case {
    uint8_t type;
    int guardFrom;  // index whose value the guard copies; -1: stays 0
  };
  const Case cases[] = {{1, 10}, {2, 29}, {0, -1}};
  std::vector<int32_t> ramp;
  for (int i = 0; i < 100; ++i) ramp.push_back(i - 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    ASSERT_NE(Load(OneInstrument({Sample8(ramp, c.type, 10, 20)})), 0);
    const Sample& got = SampleOf(song(), 0, 0);
    const int end = got.loopStart + got.loopLength;
    EXPECT_EQ(got.data[29], (29 - 50) * 256);
    if (c.guardFrom < 0) {
      EXPECT_EQ(end, 100);
      EXPECT_EQ(got.data[100], 0);
    } else {
      EXPECT_EQ(end, 30);
      EXPECT_EQ(got.data[30], (c.guardFrom - 50) * 256);
    }
  }
}

TEST_F(LoaderTest, GuardOnSixteenBitAndPackedSamples) {
  XmSample wide = Sample16({1000, 2000, 3000, 4000}, 2, 1, 3);
  std::array<int8_t, 16> table{};
  table[1] = 1;
  XmSample packed = SamplePacked(table, {1, 1, 1, 1}, 1, 1, 2);
  ASSERT_NE(Load(OneInstrument({wide, packed})), 0);
  EXPECT_EQ(SampleOf(song(), 0, 0).data[4], 4000);
  EXPECT_EQ(SampleOf(song(), 0, 1).data[3], 2 * 256);
}

TEST_F(LoaderTest, EmptySampleStandsInWithZeros) {
  ASSERT_NE(gEmptySample, nullptr);
  EXPECT_EQ(gEmptySample->length, 0);
  EXPECT_EQ(gEmptySample->loopLength, 0);
  EXPECT_EQ(gEmptySample->loopType, 0);
  EXPECT_EQ(gEmptySample->volume, 0);
}

// ---- A whole module -------------------------------------------------------

TEST_F(LoaderTest, RealLookingModuleMatchesItsDescription) {
  XmModule m;
  m.title = "glass\x02 organ";
  m.channels = 6;
  m.tempo = 4;
  m.bpm = 130;
  m.flags = 0;
  m.restart = 2;
  m.orders = {0, 1, 2, 1, 3};
  XmPattern intro{.rows = 32};
  XmPattern verse{.rows = 64, .packed = false};
  XmPattern fill{.rows = 16};
  for (int r = 0; r < 32; r += 4) intro.events.push_back({r, 0, {uint8_t(49 + r / 4), 1, 0x40, 0, 0}});
  intro.events.push_back({31, 5, {97, 0, 0, 0x0D, 0}});
  for (int r = 0; r < 64; ++r) verse.events.push_back({r, r % 6, {uint8_t(1 + r), 2, 0x10, 0x04, 0x22}});
  fill.events.push_back({0, 3, {0, 3, 0, 0x0F, 0x03}});
  fill.events.push_back({15, 2, {60, 4, 0, 0, 0}});  // instrument 4 of 3: dropped
  m.patterns = {intro, verse, fill};

  XmInstrument lead;
  lead.vol = {.points = {{0, 64}, {8, 40}, {30, 0}}, .sustain = 1, .type = 3};
  lead.pan = {.points = {{0, 32}, {16, 48}}, .loopStart = 0, .loopEnd = 1, .type = 5};
  lead.fadeout = 0x200;
  lead.vibType = 0;
  lead.vibDepth = 6;
  lead.vibRate = 20;
  std::vector<int32_t> square;
  for (int i = 0; i < 64; ++i) square.push_back(i < 32 ? 90 : -90);
  lead.samples = {Sample8(square, 1, 0, 64)};
  for (int n = 0; n < 96; ++n) lead.keymap[size_t(n)] = 0;

  XmInstrument bass;
  std::vector<int32_t> saw;
  for (int i = 0; i < 200; ++i) saw.push_back(i * 300 - 30000);
  bass.samples = {Sample16(saw, 2, 50, 100), Sample8({0, 20, 40, 20, 0, -20})};
  bass.samples[0].relativeNote = -12;
  bass.samples[0].finetune = 8;
  for (int n = 48; n < 96; ++n) bass.keymap[size_t(n)] = 1;

  XmInstrument noise;
  std::array<int8_t, 16> table = {0, 1, 2, 4, 8, 16, 32, 64, -1, -2, -4, -8, -16, -32, -64, -128};
  std::vector<uint8_t> indices;
  for (int i = 0; i < 33; ++i) indices.push_back(uint8_t((i * 7) & 15));
  noise.samples = {SamplePacked(table, indices)};
  m.instruments = {lead, bass, noise};

  ASSERT_NE(Load(m), 0) << report().message;
  EXPECT_STREQ(song().title, "glass organ");
  EXPECT_EQ(song().numChannels, 6);
  EXPECT_EQ(song().numPatterns, 4);
  EXPECT_EQ(song().songLength, 5);
  EXPECT_EQ(song().restartPosition, 2);
  EXPECT_EQ(song().flags, 0);
  EXPECT_EQ(song().speed, 4);
  EXPECT_EQ(song().tickFrames, 120000 / 130);

  // Every cell of every stored pattern as described.
  for (int p = 0; p < 3; ++p) {
    const XmPattern& want = m.patterns[size_t(p)];
    const Pattern& got = song().patterns[p];
    ASSERT_EQ(got.rows, want.rows);
    std::vector<XmCell> grid(size_t(want.rows) * 6);
    for (const XmEvent& e : want.events) grid[size_t(e.row) * 6 + size_t(e.channel)] = e.cell;
    for (size_t i = 0; i < grid.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "pattern " << p << " cell " << i);
      EXPECT_EQ(got.cells[i].note, grid[i].note);
      EXPECT_EQ(got.cells[i].instrument, grid[i].instrument > 128 ? 0 : grid[i].instrument);
      EXPECT_EQ(got.cells[i].volume, grid[i].volume);
      EXPECT_EQ(got.cells[i].effect, grid[i].effect);
      EXPECT_EQ(got.cells[i].param, grid[i].param);
    }
  }
  EXPECT_EQ(song().patterns[3].rows, 64);
  EXPECT_NE(song().patterns[3].cells, nullptr);

  const Instrument& l = song().instruments[0];
  EXPECT_EQ(l.volType, 3);
  EXPECT_EQ(l.panType, 5);
  EXPECT_EQ(l.volEnvelope[2].x, 30);
  EXPECT_EQ(l.panEnvelope[1].y, 48);
  EXPECT_EQ(l.fadeout, 0x400);
  EXPECT_EQ(l.vibDepth, 6);
  const Sample& sq = SampleOf(song(), 0, 0);
  EXPECT_EQ(sq.length, 64);
  EXPECT_EQ(sq.loopType, 1);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(sq.data[i], square[size_t(i)] * 256) << i;
  EXPECT_EQ(sq.data[64], 90 * 256);

  const Instrument& b = song().instruments[1];
  EXPECT_EQ(b.keymap[47], 0);
  EXPECT_EQ(b.keymap[48], 1);
  const Sample& s16 = SampleOf(song(), 1, 0);
  EXPECT_EQ(s16.length, 200);
  EXPECT_EQ(s16.is16Bit, 1);
  EXPECT_EQ(s16.relativeNote, -12);
  EXPECT_EQ(s16.finetune, 8);
  EXPECT_EQ(s16.loopType, 2);
  EXPECT_EQ(s16.loopStart, 50);
  EXPECT_EQ(s16.loopLength, 100);
  // The guard at the loop end overwrites what lies beyond it (never played).
  for (int i = 0; i < 150; ++i) EXPECT_EQ(s16.data[i], saw[size_t(i)]) << i;
  EXPECT_EQ(s16.data[150], saw[149]);
  EXPECT_EQ(s16.data[151], saw[151]);
  EXPECT_EQ(SampleOf(song(), 1, 1).data[2], 40 * 256);

  const Sample& pk = SampleOf(song(), 2, 0);
  EXPECT_EQ(pk.length, 33);
  int8_t a = 0;
  for (int i = 0; i < 33; ++i) {
    a = int8_t(a + table[indices[size_t(i)]]);
    EXPECT_EQ(pk.data[i], a * 256) << i;
  }
}

}  // namespace
