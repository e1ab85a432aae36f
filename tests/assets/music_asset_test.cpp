// The committed music: its files match what the score gives, the LZ4 block
// decodes to the module, the loader accepts it, and its sections start where
// the picture changes scene.
#include <gtest/gtest.h>
#include <lz4.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "assets/music_size.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "tests/support/loaded_song.h"
#include "tools/compose/compose.h"

namespace {

using mgm::Song;

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(file);
  return bytes;
}

TEST(MusicAsset, ScoreRegeneratesTheCommittedFilesByteForByte) {
  std::string dir = testing::TempDir() + "music_asset_XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  std::string error;
  ASSERT_TRUE(ComposeAssets("assets/music.score", dir, &error)) << error;
  for (const char* name : {"music.xm", "music.xm.lz4", "music_size.h"}) {
    std::vector<uint8_t> fresh = ReadBytes(dir + "/" + name);
    std::vector<uint8_t> committed = ReadBytes(std::string("assets/") + name);
    EXPECT_FALSE(committed.empty()) << name;
    EXPECT_TRUE(fresh == committed) << name << " is stale: run build/tools/compose/compose assets/music.score assets";
    std::remove((dir + "/" + name).c_str());
  }
  std::remove(dir.c_str());
}

TEST(MusicAsset, EmbeddedBlockDecodesToTheModuleAtTheSizeTheStartupUses) {
  std::vector<uint8_t> module = ReadBytes("assets/music.xm");
  ASSERT_EQ(module.size(), kMusicModuleSize);
  ASSERT_EQ(music_xm_lz4_size, kMusicBlockSize);
  EXPECT_TRUE(std::vector<uint8_t>(music_xm_lz4, music_xm_lz4 + music_xm_lz4_size) ==
              ReadBytes("assets/music.xm.lz4"));
  // Room to spare: a block that decoded to more than the module would show.
  std::vector<char> decoded(kMusicModuleSize + 64);
  int size = LZ4_decompress_safe(reinterpret_cast<const char*>(music_xm_lz4), decoded.data(),
                                 static_cast<int>(music_xm_lz4_size), static_cast<int>(decoded.size()));
  ASSERT_EQ(size, static_cast<int>(kMusicModuleSize));
  EXPECT_EQ(std::memcmp(decoded.data(), module.data(), kMusicModuleSize), 0);
  EXPECT_EQ(std::memcmp(decoded.data(), "Extended Module: ", 17), 0);
  // The capacity the startup gives is exactly enough.
  std::vector<char> exact(kMusicModuleSize);
  EXPECT_EQ(LZ4_decompress_safe(reinterpret_cast<const char*>(music_xm_lz4), exact.data(),
                                static_cast<int>(music_xm_lz4_size), static_cast<int>(exact.size())),
            static_cast<int>(kMusicModuleSize));
  EXPECT_LT(kMusicModuleSize, 16u * 1024u);
}

class LoadedMusic : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = ReadBytes("assets/music.xm");
    loaded_ = module_.Load(image_) != 0;
  }

  Song& song() { return module_.song; }

  std::vector<uint8_t> image_;
  LoadedModule module_;
  bool loaded_ = false;
};

TEST_F(LoadedMusic, LoaderAcceptsIt) {
  ASSERT_TRUE(loaded_) << module_.report.message;
  EXPECT_STREQ(song().title, "Glass Cathedral");
  EXPECT_EQ(song().numChannels, 8);
  EXPECT_EQ(song().songLength, 13);
  EXPECT_EQ(song().restartPosition, 9);
  EXPECT_EQ(song().defaultTempo, 6);
  EXPECT_EQ(song().defaultBpm, 125);
  EXPECT_EQ(song().tickFrames, 960);
  EXPECT_EQ(song().flags & 1, 1);
}

// At 125 BPM a tick is 960 of 48000 frames, 2.4 frames of the 120 Hz picture.
constexpr double kVideoFramesPerTick = 2.4;

TEST_F(LoadedMusic, SectionsStartWithTheScenesAndTheFinaleRepeats) {
  ASSERT_TRUE(loaded_) << module_.report.message;
  // The first tick of each order's first pass, and the order that follows
  // the last one.
  std::vector<long> orderStart(song().songLength, -1);
  int afterLast = -1;
  for (long tick = 0; tick < 200000 && afterLast < 0; ++tick) {
    bool rowStart = song().tick == 0;
    ASSERT_FALSE(mgm::PlayTick(song(), false));
    if (!rowStart) continue;
    if (song().order == song().songLength - 1) afterLast = -2;  // reached the last order
    if (orderStart[song().order] < 0) orderStart[song().order] = tick;
    if (afterLast == -2 && song().order != song().songLength - 1) afterLast = song().order;
  }
  EXPECT_EQ(afterLast, song().restartPosition);
  // Order of the section that goes with each scene change of the picture
  // (frames of the script): rain, cube, starfield, tunnel, finale.
  struct Cue {
    int order;
    int frame;
  };
  const Cue cues[] = {{2, 1500}, {4, 2826}, {5, 3524}, {8, 5536}, {9, 6339}};
  for (const Cue& cue : cues) {
    double startFrame = orderStart[cue.order] * kVideoFramesPerTick;
    EXPECT_LE(startFrame, cue.frame) << "order " << cue.order;
    EXPECT_GT(startFrame, cue.frame - 14.4) << "order " << cue.order << " more than a row early";
  }
}

}  // namespace
