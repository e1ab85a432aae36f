// Module sources: memory reads and seeks, resources, the windowed file read.
#include <cstring>

#include "tests/music/loader_fixture.h"

namespace {

std::vector<uint8_t> Numbered(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + i / 251);
  return bytes;
}

using SourceTest = LoaderTest;

TEST_F(SourceTest, MemoryReadOverTheEndGivesZerosAndAdvancesFully) {
  const std::vector<uint8_t> image = Numbered(100);
  PrepareSource(source(), image.data(), 100, MUSIC_FROM_MEMORY);
  OpenSource(source());
  EXPECT_TRUE(IsSourceOpen(source()));
  SeekSource(source(), 80, false);
  uint8_t out[50];
  std::memset(out, 0xEE, sizeof out);
  ReadSource(source(), out, 50);
  EXPECT_EQ(std::memcmp(out, image.data() + 80, 20), 0);
  EXPECT_EQ(out[20], 0);  // past the end: zeros, as from a file
  EXPECT_EQ(out[49], 0);
  EXPECT_EQ(source().position, 130u);
  std::memset(out, 0xEE, sizeof out);
  ReadSource(source(), out, 4);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 0xEE);
  EXPECT_EQ(source().position, 134u);
  CloseSource(source());
}

TEST_F(SourceTest, MemoryReadInsideAndUpToTheEnd) {
  const std::vector<uint8_t> image = Numbered(100);
  PrepareSource(source(), image.data(), 100, MUSIC_FROM_MEMORY);
  OpenSource(source());
  uint8_t out[100] = {};
  ReadSource(source(), out, 99);
  EXPECT_EQ(source().position, 99u);
  ReadSource(source(), out + 99, 1);  // exactly to the end
  EXPECT_EQ(std::memcmp(out, image.data(), 100), 0);
  EXPECT_EQ(source().position, 100u);
  ReadSource(source(), out, 0);
  ReadSource(source(), out, -5);
  EXPECT_EQ(source().position, 100u);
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
    PrepareSource(source(), image.data(), 100, MUSIC_FROM_MEMORY);
    source().position = c.from;
    SeekSource(source(), c.offset, c.relative);
    EXPECT_EQ(source().position, c.expect) << c.from << " " << c.offset << " " << c.relative;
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
    PrepareSource(source(), path.c_str(), 1, c.flags);
    OpenSource(source());
    EXPECT_TRUE(IsSourceOpen(source()));
    uint8_t out = 0xEE;
    ReadSource(source(), &out, 1);
    EXPECT_EQ(out, c.memory ? uint8_t(path[0]) : Numbered(1)[0]) << c.flags;
    EXPECT_EQ(source().size, c.memory ? 1u : 0xFFFFFFFFu);
    CloseSource(source());
  }
}

TEST_F(SourceTest, MissingResourceDeliversNothing) {
  PrepareSource(source(), "MODULE", 0, MUSIC_FROM_RESOURCE);
  OpenSource(source());
  EXPECT_FALSE(IsSourceOpen(source()));
  EXPECT_EQ(source().size, 0u);
  uint8_t out[8];
  std::memset(out, 0x5A, sizeof out);
  ReadSource(source(), out, 8);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(source().position, 8u);
  CloseSource(source());
  module_.heap = CreateSongHeap();
  PrepareSource(source(), "MODULE", 0, MUSIC_FROM_RESOURCE);
  EXPECT_EQ(LoadModule(song(), source(), module_.heap, module_.report), 0);
  EXPECT_STRNE(report().message, "");
  CloseSource(source());
}

TEST_F(SourceTest, WindowedReadOf20000BytesAfterTheHeader) {
  const std::vector<uint8_t> file = Numbered(30000);
  const std::string path = WriteFile(file);
  PrepareSource(source(), path.c_str(), 0, MUSIC_FROM_FILE);
  OpenSource(source());
  ASSERT_TRUE(IsSourceOpen(source()));
  EXPECT_EQ(source().size, 0xFFFFFFFFu);
  EXPECT_EQ(source().windowStart, 1u);
  std::vector<uint8_t> out(20336, 0);
  ReadSource(source(), out.data(), 336);
  EXPECT_EQ(source().windowStart, 0u);
  EXPECT_EQ(source().position, 336u);
  ReadSource(source(), out.data() + 336, 20000);
  EXPECT_EQ(source().position, 20336u);
  EXPECT_EQ(source().windowStart, 16384u);  // the last 3952 bytes came from here
  EXPECT_TRUE(std::equal(out.begin(), out.end(), file.begin()));
  CloseSource(source());
  EXPECT_EQ(source().file, nullptr);
}

TEST_F(SourceTest, WindowedReadsOfMixedSizesGiveTheFile) {
  const std::vector<uint8_t> file = Numbered(50000);
  const std::string path = WriteFile(file);
  PrepareSource(source(), path.c_str(), 0, MUSIC_FROM_FILE);
  OpenSource(source());
  // Small and large reads, across and onto window edges, seeks both ways.
  struct Step {
    int32_t seekTo;  // -1: none
    int32_t count;
  };
  const Step steps[] = {{-1, 1},  {8190, 4},    {-1, 8192}, {100, 1},   {16384, 8192},
                        {-1, 16384}, {8191, 1}, {8192, 1},  {0, 40000}, {49999, 1}};
  for (const Step& s : steps) {
    if (s.seekTo >= 0) SeekSource(source(), s.seekTo, false);
    const uint32_t at = source().position;
    std::vector<uint8_t> out(size_t(s.count), 0xEE);
    ReadSource(source(), out.data(), s.count);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), file.begin() + at)) << at << " " << s.count;
    EXPECT_EQ(source().position, at + uint32_t(s.count));
  }
  CloseSource(source());
}

TEST_F(SourceTest, FileBytesPastTheEndReadAsZeros) {
  // The window at 8192 once held bytes; after a read near the end of a
  // short file none of them may show through.
  const std::vector<uint8_t> file = Numbered(9000);
  const std::string path = WriteFile(file);
  PrepareSource(source(), path.c_str(), 0, MUSIC_FROM_FILE);
  OpenSource(source());
  uint8_t out[64];
  SeekSource(source(), 8980, false);
  std::memset(out, 0xEE, sizeof out);
  ReadSource(source(), out, 40);
  EXPECT_EQ(std::memcmp(out, file.data() + 8980, 20), 0);
  for (int i = 20; i < 40; ++i) EXPECT_EQ(out[i], 0) << i;
  EXPECT_EQ(source().position, 9020u);
  // Far beyond the end, through the direct path and the window.
  SeekSource(source(), 100000, false);
  EXPECT_EQ(source().position, 100000u);
  std::vector<uint8_t> big(20000, 0xEE);
  ReadSource(source(), big.data(), 20000);
  for (uint8_t b : big) ASSERT_EQ(b, 0);
  EXPECT_EQ(source().position, 120000u);
  EXPECT_EQ(MeasureSourceImage(source()), 9000u);
  CloseSource(source());
}

TEST_F(SourceTest, FileSeeksRefuseOnlyNegativeTargets) {
  const std::string path = WriteFile(Numbered(10));
  PrepareSource(source(), path.c_str(), 0, MUSIC_FROM_FILE);
  OpenSource(source());
  SeekSource(source(), 0x7FFFFFFF, false);
  EXPECT_EQ(source().position, 0x7FFFFFFFu);
  SeekSource(source(), 0x7FFFFFFF, true);
  EXPECT_EQ(source().position, 0xFFFFFFFEu);
  SeekSource(source(), 2, true);  // past 2^32 - 1: refused
  EXPECT_EQ(source().position, 0xFFFFFFFEu);
  uint8_t out[4] = {1, 1, 1, 1};
  ReadSource(source(), out, 4);  // up to and over the last offset: zeros, no wrap
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(source().position, 0xFFFFFFFFu);
  SeekSource(source(), -1, false);
  EXPECT_EQ(source().position, 0xFFFFFFFFu);
  CloseSource(source());
}

TEST_F(SourceTest, MissingFileIsRejected) {
  module_.heap = CreateSongHeap();
  PrepareSource(source(), "/nonexistent/dir/module.xm", 0, MUSIC_FROM_FILE);
  EXPECT_EQ(LoadModule(song(), source(), module_.heap, module_.report), 0);
  EXPECT_FALSE(IsSourceOpen(source()));
  EXPECT_STRNE(report().message, "");
  CloseSource(source());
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
  const std::vector<int16_t> fromMemory(song().instruments[0].samples[0]->data,
                                        song().instruments[0].samples[0]->data + 12003);
  ASSERT_NE(LoadFile(WriteFile(image)), 0) << report().message;
  const Sample& s = *song().instruments[0].samples[0];
  EXPECT_EQ(s.length, 12000);
  EXPECT_TRUE(std::equal(fromMemory.begin(), fromMemory.end(), s.data));
  EXPECT_EQ(s.data[5100], s.data[100]);
  EXPECT_EQ(song().instruments[0].samples[1]->data[2], 3 * 256);
  EXPECT_EQ(song().patterns[0].cells[3 * 2 + 1].note, 50);
}

}  // namespace
