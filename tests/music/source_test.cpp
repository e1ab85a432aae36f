// Module sources: memory reads and seeks, resources, the windowed file read.
#include <cstring>

#include "tests/music/loader_fixture.h"
#include "tests/support/host_song.h"

namespace {

std::vector<uint8_t> Numbered(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + i / 251);
  return bytes;
}

using SourceTest = LoaderTest;

TEST_F(SourceTest, MemoryReadOverTheEndGivesZerosAndAdvancesFully) {
  const std::vector<uint8_t> image = Numbered(100);
  PrepareSource(image.data(), 100, MUSIC_FROM_MEMORY);
  OpenSource();
  EXPECT_TRUE(IsSourceOpen());
  SeekSource(80, false);
  uint8_t out[50];
  std::memset(out, 0xEE, sizeof out);
  ReadSource(out, 50);
  EXPECT_EQ(std::memcmp(out, image.data() + 80, 20), 0);
  EXPECT_EQ(out[20], 0);  // past the end: zeros, as from a file
  EXPECT_EQ(out[49], 0);
  EXPECT_EQ(gSource.position, 130u);
  std::memset(out, 0xEE, sizeof out);
  ReadSource(out, 4);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 0xEE);
  EXPECT_EQ(gSource.position, 134u);
  CloseSource();
}

TEST_F(SourceTest, MemoryReadInsideAndUpToTheEnd) {
  const std::vector<uint8_t> image = Numbered(100);
  PrepareSource(image.data(), 100, MUSIC_FROM_MEMORY);
  OpenSource();
  uint8_t out[100] = {};
  ReadSource(out, 99);
  EXPECT_EQ(gSource.position, 99u);
  ReadSource(out + 99, 1);  // exactly to the end
  EXPECT_EQ(std::memcmp(out, image.data(), 100), 0);
  EXPECT_EQ(gSource.position, 100u);
  ReadSource(out, 0);
  ReadSource(out, -5);
  EXPECT_EQ(gSource.position, 100u);
}

TEST_F(SourceTest, SeekRules) {
  struct Case {
    uint32_t from;
    int32_t offset;
    bool relative;
    uint32_t expect;
  };
  const Case cases[] = {
      {50, 100, false, 100},  // to the end
      {50, 101, false, 101},  // past the end: taken, as a file takes it
      {50, 0, false, 0},
      {50, -1, false, 50},    // before the start: refused
      {4, -4, true, 0},
      {3, -4, true, 3},
      {90, 11, true, 101},
      {130, -30, true, 100},  // back from beyond the end
      {0xFFFFFFF0u, 0x10, true, 0xFFFFFFF0u},  // past 2^32 - 1: refused
  };
  const std::vector<uint8_t> image = Numbered(100);
  for (const Case& c : cases) {
    PrepareSource(image.data(), 100, MUSIC_FROM_MEMORY);
    gSource.position = c.from;
    SeekSource(c.offset, c.relative);
    EXPECT_EQ(gSource.position, c.expect) << c.from << " " << c.offset << " " << c.relative;
  }
}

TEST_F(SourceTest, FlagsChooseTheKind) {
  // The same first argument is a memory image or a file name by the flags.
  const std::string path = WriteFile(Numbered(16));
  struct Case {
    uint32_t flags;
    bool memory;
  };
  const Case cases[] = {{1, true}, {3, true}, {1 | 0x18, true}, {2, false}, {2 | 4 | 0x18, false}};
  for (const Case& c : cases) {
    PrepareSource(path.c_str(), 1, c.flags);
    OpenSource();
    EXPECT_TRUE(IsSourceOpen());
    uint8_t out = 0xEE;
    ReadSource(&out, 1);
    EXPECT_EQ(out, c.memory ? uint8_t(path[0]) : Numbered(1)[0]) << c.flags;
    EXPECT_EQ(gSource.size, c.memory ? 1u : 0xFFFFFFFFu);
    CloseSource();
  }
}

TEST_F(SourceTest, MissingResourceDeliversNothing) {
  PrepareSource("MODULE", 0, MUSIC_FROM_RESOURCE);
  OpenSource();
  EXPECT_FALSE(IsSourceOpen());
  EXPECT_EQ(gSource.size, 0u);
  uint8_t out[8];
  std::memset(out, 0x5A, sizeof out);
  ReadSource(out, 8);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(gSource.position, 8u);
  CloseSource();
  heap_ = CreateSongHeap();
  PrepareSource("MODULE", 0, MUSIC_FROM_RESOURCE);
  EXPECT_EQ(LoadModule(heap_), 0);
  EXPECT_STRNE(LoadModuleError(), "");
  CloseSource();
}

TEST_F(SourceTest, WindowedReadOf20000BytesAfterTheHeader) {
  const std::vector<uint8_t> file = Numbered(30000);
  const std::string path = WriteFile(file);
  PrepareSource(path.c_str(), 0, MUSIC_FROM_FILE);
  OpenSource();
  ASSERT_TRUE(IsSourceOpen());
  EXPECT_EQ(gSource.size, 0xFFFFFFFFu);
  EXPECT_EQ(gSource.windowStart, 1u);
  std::vector<uint8_t> out(20336, 0);
  ReadSource(out.data(), 336);
  EXPECT_EQ(gSource.windowStart, 0u);
  EXPECT_EQ(gSource.position, 336u);
  ReadSource(out.data() + 336, 20000);
  EXPECT_EQ(gSource.position, 20336u);
  EXPECT_EQ(gSource.windowStart, 16384u);  // the last 3952 bytes came from here
  EXPECT_TRUE(std::equal(out.begin(), out.end(), file.begin()));
  CloseSource();
  EXPECT_EQ(gSource.file, nullptr);
}

TEST_F(SourceTest, WindowedReadsOfMixedSizesGiveTheFile) {
  const std::vector<uint8_t> file = Numbered(50000);
  const std::string path = WriteFile(file);
  PrepareSource(path.c_str(), 0, MUSIC_FROM_FILE);
  OpenSource();
  // Small and large reads, across and onto window edges, seeks both ways.
  struct Step {
    int32_t seekTo;  // -1: none
    int32_t count;
  };
  const Step steps[] = {{-1, 1},  {8190, 4},    {-1, 8192}, {100, 1},   {16384, 8192},
                        {-1, 16384}, {8191, 1}, {8192, 1},  {0, 40000}, {49999, 1}};
  for (const Step& s : steps) {
    if (s.seekTo >= 0) SeekSource(s.seekTo, false);
    const uint32_t at = gSource.position;
    std::vector<uint8_t> out(size_t(s.count), 0xEE);
    ReadSource(out.data(), s.count);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), file.begin() + at)) << at << " " << s.count;
    EXPECT_EQ(gSource.position, at + uint32_t(s.count));
  }
  CloseSource();
}

TEST_F(SourceTest, FileBytesPastTheEndReadAsZeros) {
  // The window at 8192 once held bytes; after a read near the end of a
  // short file none of them may show through.
  const std::vector<uint8_t> file = Numbered(9000);
  const std::string path = WriteFile(file);
  PrepareSource(path.c_str(), 0, MUSIC_FROM_FILE);
  OpenSource();
  uint8_t out[64];
  SeekSource(8980, false);
  std::memset(out, 0xEE, sizeof out);
  ReadSource(out, 40);
  EXPECT_EQ(std::memcmp(out, file.data() + 8980, 20), 0);
  for (int i = 20; i < 40; ++i) EXPECT_EQ(out[i], 0) << i;
  EXPECT_EQ(gSource.position, 9020u);
  // Far beyond the end, through the direct path and the window.
  SeekSource(100000, false);
  EXPECT_EQ(gSource.position, 100000u);
  std::vector<uint8_t> big(20000, 0xEE);
  ReadSource(big.data(), 20000);
  for (uint8_t b : big) ASSERT_EQ(b, 0);
  EXPECT_EQ(gSource.position, 120000u);
  EXPECT_EQ(MeasureSourceImage(), 9000u);
  CloseSource();
}

TEST_F(SourceTest, FileSeeksRefuseOnlyNegativeTargets) {
  const std::string path = WriteFile(Numbered(10));
  PrepareSource(path.c_str(), 0, MUSIC_FROM_FILE);
  OpenSource();
  SeekSource(0x7FFFFFFF, false);
  EXPECT_EQ(gSource.position, 0x7FFFFFFFu);
  SeekSource(0x7FFFFFFF, true);
  EXPECT_EQ(gSource.position, 0xFFFFFFFEu);
  SeekSource(2, true);  // past 2^32 - 1: refused
  EXPECT_EQ(gSource.position, 0xFFFFFFFEu);
  uint8_t out[4] = {1, 1, 1, 1};
  ReadSource(out, 4);  // up to and over the last offset: zeros, no wrap
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(gSource.position, 0xFFFFFFFFu);
  SeekSource(-1, false);
  EXPECT_EQ(gSource.position, 0xFFFFFFFFu);
  CloseSource();
}

TEST_F(SourceTest, MissingFileIsRejected) {
  heap_ = CreateSongHeap();
  PrepareSource("/nonexistent/dir/module.xm", 0, MUSIC_FROM_FILE);
  EXPECT_EQ(LoadModule(heap_), 0);
  EXPECT_FALSE(IsSourceOpen());
  EXPECT_STRNE(LoadModuleError(), "");
  CloseSource();
}

TEST_F(SourceTest, FileAndMemoryLoadTheSameModule) {
  XmModule m;
  m.channels = 2;
  m.orders = {0, 1};
  m.patterns = {XmPattern{.rows = 64, .events = {{3, 1, {50, 1, 0, 0, 0}}}},
                XmPattern{.rows = 8}};
  XmInstrument in;
  std::vector<int32_t> values;
  for (int i = 0; i < 12000; ++i) values.push_back((i * 37) % 20000 - 10000);
  in.samples = {Sample16(values, 1, 100, 5000), Sample8({1, 2, 3})};
  m.instruments = {in};
  const std::vector<uint8_t> image = BuildXm(m);
  ASSERT_GT(image.size(), 20000u);
  ASSERT_NE(LoadMemory(image), 0);
  const std::vector<int16_t> fromMemory(gSong.instruments[0].samples[0]->data,
                                        gSong.instruments[0].samples[0]->data + 12003);
  ASSERT_NE(LoadFile(WriteFile(image)), 0) << LoadModuleError();
  const Sample& s = *gSong.instruments[0].samples[0];
  EXPECT_EQ(s.length, 12000);
  EXPECT_TRUE(std::equal(fromMemory.begin(), fromMemory.end(), s.data));
  EXPECT_EQ(s.data[5100], s.data[100]);
  EXPECT_EQ(gSong.instruments[0].samples[1]->data[2], 3 * 256);
  EXPECT_EQ(gSong.patterns[0].cells[3 * 2 + 1].note, 50);
}

}  // namespace
