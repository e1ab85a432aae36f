// Malformed modules: truncated, corrupted, or claiming far more data than
// the image holds. Each is rejected or loaded safely, within bounded memory.
#include <cstring>

#include "tests/music/loader_fixture.h"

namespace {

// A module with every kind of content: packed and plain patterns, an empty
// instrument, envelopes, 8-bit, 16-bit and packed samples with loops.
XmModule RichModule() {
  XmModule m;
  m.channels = 4;
  m.orders = {0, 1, 0, 2};
  XmPattern a{.rows = 16};
  for (int r = 0; r < 16; r += 2) a.events.push_back({r, r % 4, {uint8_t(40 + r), 1, 0x30, 0x0A, 0x0F}});
  XmPattern b{.rows = 8, .packed = false};
  for (int r = 0; r < 8; ++r) b.events.push_back({r, 3, {uint8_t(60 - r), 3, 0, 0x01, 0x02}});
  m.patterns = {a, b};
  XmInstrument lead;
  lead.vol = {.points = {{0, 64}, {6, 20}, {12, 40}}, .sustain = 1, .loopStart = 1, .loopEnd = 2,
              .type = 7};
  lead.fadeout = 0x300;
  std::vector<int32_t> tri;
  for (int i = 0; i < 300; ++i) tri.push_back(i < 150 ? i - 75 : 225 - i);
  lead.samples = {Sample8(tri, 1, 20, 200), Sample16({100, -100, 2000, -2000, 30000}, 2, 1, 3)};
  XmInstrument empty;
  empty.headerSize = 29;
  XmInstrument noise;
  std::array<int8_t, 16> table = {0, 3, 6, 9, -3, -6, -9, 12, -12, 20, -20, 1, -1, 40, -40, 5};
  std::vector<uint8_t> indices;
  for (int i = 0; i < 257; ++i) indices.push_back(uint8_t((i * 5 + i / 3) & 15));
  noise.samples = {SamplePacked(table, indices, 1, 0, 100)};
  noise.pan = {.points = {{0, 0}, {4, 64}}, .type = 1};
  m.instruments = {lead, empty, noise};
  return m;
}

// What any image may make the loader take: the fixed records for the most
// patterns, channels and instruments a header can name, about five times
// the image for cells and samples, and one truncated sample of the longest
// length.
size_t HeapBound(size_t imageBytes) {
  const size_t fixed = 65536 * sizeof(Pattern) + 128 * (sizeof(Voice) * 2 + sizeof(Channel)) +
                       255 * sizeof(Instrument) + 256 * 64 * 64 * sizeof(Cell) +
                       256 * 64 * sizeof(Cell) + 255 * 16 * (sizeof(Sample) + 6) + 4096;
  return fixed + 8 * imageBytes + (4194303 + 3) * 2 + sizeof(Sample);
}

struct Lcg {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

using LoaderRobustness = LoaderTest;

TEST_F(LoaderRobustness, TheRichModuleLoads) {
  ASSERT_NE(Load(RichModule()), 0) << report().message;
  EXPECT_EQ(song().instruments[2].samples[0]->length, 257);
}

TEST_F(LoaderRobustness, TruncatedAtEveryLength) {
  const std::vector<uint8_t> image = BuildXm(RichModule());
  for (size_t length = 0; length <= image.size(); ++length) {
    const std::vector<uint8_t> part(image.begin(), image.begin() + long(length));
    const int result = LoadMemory(part);
    ASSERT_LE(report().heapBytes, HeapBound(length)) << length;
    if (length < 71) {
      EXPECT_EQ(result, 0) << length;  // cut before the pattern count
      continue;
    }
    if (result != 0) {
      // Whatever loaded is consistent: loops inside their samples.
      for (int i = 0; i < (song().numInstruments & 0xFF); ++i)
        for (const Sample* s : song().instruments[i].samples) {
          if (s == nullptr) continue;
          EXPECT_GE(s->loopStart, 0);
          EXPECT_GE(s->loopLength, 0);
          EXPECT_LE(s->loopStart + s->loopLength, s->length);
        }
    }
  }
}

TEST_F(LoaderRobustness, TruncatedFiles) {
  // Bounded as from memory (which gives the same outcome, see the
  // source agreement tests).
  const std::vector<uint8_t> image = BuildXm(RichModule());
  for (size_t length = 0; length <= image.size(); length += 37) {
    const std::vector<uint8_t> part(image.begin(), image.begin() + long(length));
    const int result = LoadFile(WriteFile(part));
    ASSERT_LE(report().heapBytes, HeapBound(length)) << length;
    if (length < 71) {
      EXPECT_EQ(result, 0) << length;
    }
  }
  ASSERT_NE(LoadFile(WriteFile(image)), 0);
}

TEST_F(LoaderRobustness, CutInsideTheLastSampleStillLoads) {
  // The missing part of the last sample reads as zeros.
  const std::vector<uint8_t> image = BuildXm(RichModule());
  const std::vector<uint8_t> part(image.begin(), image.end() - 20);
  ASSERT_NE(LoadMemory(part), 0) << report().message;
  const Sample& s = *song().instruments[2].samples[0];
  EXPECT_EQ(s.length, 257);
}

TEST_F(LoaderRobustness, CorruptedBytes) {
  const std::vector<uint8_t> image = BuildXm(RichModule());
  Lcg random{12345};
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bad = image;
    const int flips = 1 + int(random.Next() % 8);
    for (int f = 0; f < flips; ++f) {
      // Favour the header and the instrument area, where counts live.
      const uint32_t r = random.Next();
      const size_t at = (r & 1) ? 60 + (r >> 1) % 40 : (r >> 1) % bad.size();
      bad[at] = uint8_t(random.Next());
    }
    LoadMemory(bad);
    ASSERT_LE(report().heapBytes, HeapBound(bad.size())) << round;
  }
}

TEST_F(LoaderRobustness, HugeSampleClaimsInATinyImageAreRefused) {
  // 255 instruments of 16 samples of 4194303 samples each, in about 1 KB.
  XmModule m;
  m.channels = 1;
  m.patterns = {EmptyPattern(1)};
  XmInstrument in;
  for (int k = 0; k < 16; ++k) {
    XmSample s;
    s.lengthField = 4194303;
    s.rawData = std::vector<uint8_t>{};
    in.samples.push_back(s);
  }
  in.samples[15].rawData = std::vector<uint8_t>{1, 2, 3, 4};  // data begins inside
  m.instruments = {in};
  m.numInstrumentsField = 255;
  const std::vector<uint8_t> image = BuildXm(m);
  ASSERT_LT(image.size(), 2048u);
  EXPECT_EQ(LoadMemory(image), 0);
  EXPECT_LT(report().heapBytes, size_t(9) << 20);  // one such sample at most
  EXPECT_STRNE(report().message, "");
  EXPECT_EQ(LoadFile(WriteFile(image)), 0);
  EXPECT_LT(report().heapBytes, size_t(9) << 20);
}

TEST_F(LoaderRobustness, InstrumentsReplayingTheSameSampleDataAreRefused) {
  // Instrument headers whose sizes seek back so that every instrument reads
  // the same sample header and data: without a limit, 254 instruments would
  // each hold a copy of data the image holds once.
  XmModule m;
  m.channels = 1;
  m.patterns = {EmptyPattern(1)};
  m.numInstrumentsField = 255;
  std::vector<uint8_t> image = BuildXm(m);
  const size_t q = image.size();
  const uint32_t sampleLength = 1000;
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) image[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  // First instrument: 241 bytes read, then back to q + 4 where its name
  // doubles as a sample header of sampleLength samples.
  image.resize(q + 44 + sampleLength + 241, 0);
  put32(q, 4);  // skip 4 - 241 = -237
  put32(q + 4, sampleLength);
  image[q + 27] = 1;
  put32(q + 29, 40);
  // The instrument after the data seeks back to the same sample header.
  const size_t p = q + 44 + sampleLength;
  put32(p, uint32_t(241 - int64_t(p + 241 - (q + 4))));
  image[p + 27] = 1;
  put32(p + 29, 40);
  EXPECT_EQ(LoadMemory(image), 0);
  EXPECT_LT(report().heapBytes, 255 * sizeof(Instrument) + 4 * image.size() + 65536);
}

TEST_F(LoaderRobustness, EveryAllocationFailureIsReported) {
  const std::vector<uint8_t> image = BuildXm(RichModule());
  bool loaded = false;
  for (int64_t allowed = 0; allowed < 64 && !loaded; ++allowed) {
    Release();
    module_.heap = CreateSongHeap();
    HeadlessFailSongHeapAllocationsAfter(allowed);
    PrepareSource(source(), image.data(), uint32_t(image.size()), MUSIC_FROM_MEMORY);
    loaded = LoadModule(song(), source(), module_.heap, module_.report) != 0;
    CloseSource(source());
    HeadlessFailSongHeapAllocationsAfter(-1);
    if (!loaded) {
      EXPECT_STREQ(report().message, "out of memory") << allowed;
      EXPECT_EQ(report().failure, LoadFailure::OutOfMemory) << allowed;
      EXPECT_EQ(song().patterns, nullptr);
    }
  }
  EXPECT_TRUE(loaded);
}

TEST_F(LoaderRobustness, NoHeapMeansNoSong) {
  const std::vector<uint8_t> image = BuildXm(RichModule());
  PrepareSource(source(), image.data(), uint32_t(image.size()), MUSIC_FROM_MEMORY);
  EXPECT_EQ(LoadModule(song(), source(), nullptr, module_.report), 0);
  CloseSource(source());
}

}  // namespace
