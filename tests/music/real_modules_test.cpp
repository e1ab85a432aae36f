// The shared real modules load, from memory and from a file, with the
// facts their README gives.
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/music/loader_fixture.h"

namespace {

struct RealModule {
  const char* file;
  int channels;
  bool linear;
  int orders;        // 0: not stated
  int restart;       // -1: not stated
  int instruments;   // 0: not stated
};

const RealModule kModules[] = {
    {"ballz-data__finalman-quickie.xm", 8, true, 25, 5, 0},
    {"njam-data__dali.xm", 4, false, 11, -1, 0},
    {"vodovod__walk.xm", 8, true, 0, -1, 128},
    {"vor__mph.xm", 8, true, 0, -1, 0},
};

std::string ModulePath(const char* file) {
  return std::string(MG_SOURCE_DIR "/../shared/testdata/modules/") + file;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every sample's loop lies inside it and carries its guard value; every
// cell names an existing instrument or none.
void ExpectConsistentSong(const Song& song) {
  const int instruments = song.numInstruments & 0xFF;
  for (int p = 0; p < song.numPatterns; ++p) {
    const Pattern& pattern = song.patterns[p];
    if (pattern.cells == nullptr) continue;
    for (int i = 0; i < pattern.rows * song.numChannels; ++i)
      ASSERT_LE(pattern.cells[i].instrument, instruments);
  }
  for (int i = 0; i < instruments; ++i)
    for (const Sample* s : song.instruments[i].samples) {
      if (s == nullptr) continue;
      const int end = s->loopStart + s->loopLength;
      ASSERT_LE(end, s->length);
      ASSERT_GE(s->loopStart, 0);
      if (s->loopType == 1) { EXPECT_EQ(s->data[end], s->data[s->loopStart]); }
      if (s->loopType == 2) { EXPECT_EQ(s->data[end], s->data[end - 1]); }
      if (s->loopType == 0) { EXPECT_EQ(s->loopLength, s->length); }
    }
}

class RealModules : public LoaderTest, public ::testing::WithParamInterface<RealModule> {};

TEST_P(RealModules, LoadWithTheStatedFacts) {
  const RealModule& m = GetParam();
  const std::vector<uint8_t> image = ReadAll(ModulePath(m.file));
  if (image.empty()) GTEST_SKIP() << "test module not present: " << m.file;
  ASSERT_NE(LoadMemory(image), 0) << report().message;
  EXPECT_EQ(song().numChannels, m.channels);
  EXPECT_EQ((song().flags & 1) != 0, m.linear);
  if (m.orders) { EXPECT_EQ(song().songLength, m.orders); }
  if (m.restart >= 0) { EXPECT_EQ(song().restartPosition, m.restart); }
  if (m.instruments) { EXPECT_EQ(song().numInstruments & 0xFF, m.instruments); }
  ExpectConsistentSong(song());
  // Sample data takes two bytes per value; nothing near the image's size
  // times ten.
  EXPECT_LT(report().heapBytes, 10 * image.size() + (1u << 20));
}

TEST_P(RealModules, FileAndMemoryAgree) {
  const RealModule& m = GetParam();
  const std::string path = ModulePath(m.file);
  const std::vector<uint8_t> image = ReadAll(path);
  if (image.empty()) GTEST_SKIP() << "test module not present: " << m.file;
  ASSERT_NE(LoadMemory(image), 0);
  // Copy what the memory load produced, then compare with the file load.
  std::vector<Cell> cells;
  std::vector<int16_t> data;
  auto collect = [](const Song& song, std::vector<Cell>& c, std::vector<int16_t>& d) {
    for (int p = 0; p < song.numPatterns; ++p)
      if (song.patterns[p].cells != nullptr)
        c.insert(c.end(), song.patterns[p].cells,
                 song.patterns[p].cells + song.patterns[p].rows * song.numChannels);
    for (int i = 0; i < (song.numInstruments & 0xFF); ++i)
      for (const Sample* s : song.instruments[i].samples)
        if (s != nullptr) d.insert(d.end(), s->data, s->data + s->length + 1);
  };
  collect(song(), cells, data);
  const std::string title = song().title;
  const size_t bytes = report().heapBytes;
  ASSERT_NE(LoadFile(path), 0) << report().message;
  std::vector<Cell> fileCells;
  std::vector<int16_t> fileData;
  collect(song(), fileCells, fileData);
  EXPECT_EQ(title, song().title);
  EXPECT_EQ(bytes, report().heapBytes);
  ASSERT_EQ(cells.size(), fileCells.size());
  EXPECT_EQ(std::memcmp(cells.data(), fileCells.data(), cells.size() * sizeof(Cell)), 0);
  EXPECT_EQ(data, fileData);
}

INSTANTIATE_TEST_SUITE_P(Shared, RealModules, ::testing::ValuesIn(kModules),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           name = name.substr(0, name.find("__"));
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
