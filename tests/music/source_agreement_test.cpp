// Memory and file sources give the loader the same image: every cut of a
// module loads the same way from both, refused with the same reason or
// accepted into the same song that sounds the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/loader.h"
#include "music/player.h"
#include "music/player_state.h"
#include "music/song.h"
#include "tests/support/module_builder.h"
#include "tests/support/player_pump.h"

using namespace mgm;

namespace {

struct Outcome {
  bool loaded = false;
  LoadFailure failure = LoadFailure::None;
  std::string reason;
  uint64_t song = 0;   // hash of the loaded records
  uint64_t sound = 0;  // hash of the first blocks rendered
};

struct Hash {
  uint64_t value = 1469598103934665603ull;
  void Add(const void* bytes, size_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) value = (value ^ p[i]) * 1099511628211ull;
  }
  template <typename T>
  void AddValue(const T& v) {
    Add(&v, sizeof v);
  }
};

// Everything the loader filled in, pointers aside.
uint64_t SongHash() {
  Hash h;
  h.AddValue(PlayerSong().numChannels);
  h.AddValue(PlayerSong().songLength);
  h.AddValue(PlayerSong().restartPosition);
  h.AddValue(PlayerSong().numPatterns);
  h.AddValue(PlayerSong().numInstruments);
  h.AddValue(PlayerSong().flags);
  h.AddValue(PlayerSong().defaultTempo);
  h.AddValue(PlayerSong().defaultBpm);
  h.AddValue(PlayerSong().tickFrames);
  h.Add(PlayerSong().orderTable, sizeof PlayerSong().orderTable);
  h.Add(PlayerSong().title, sizeof PlayerSong().title);
  for (int p = 0; p < PlayerSong().numPatterns; ++p) {
    const Pattern& pattern = PlayerSong().patterns[p];
    h.AddValue(pattern.rows);
    h.AddValue(pattern.packedSize);
    if (pattern.cells != nullptr)
      h.Add(pattern.cells, size_t(pattern.rows) * size_t(PlayerSong().numChannels) * sizeof(Cell));
  }
  for (int i = 0; i < (PlayerSong().numInstruments & 0xFF); ++i) {
    const Instrument& in = PlayerSong().instruments[i];
    h.Add(reinterpret_cast<const uint8_t*>(&in) + sizeof in.samples, sizeof in - sizeof in.samples);
    for (const Sample* s : in.samples) {
      if (s == nullptr) continue;
      h.Add(s, sizeof *s);
      h.Add(s->data, (size_t(s->length) + 3) * sizeof(int16_t));
    }
  }
  return h.value;
}

constexpr int kBlocks = 12;

Outcome Load(const void* source, uint32_t size, uint32_t flags) {
  Outcome o;
  o.loaded = LoadPlayerSong(source, size, flags) != 0;
  o.failure = gPlayer.load.failure;
  o.reason = gPlayer.load.message;
  if (!o.loaded) return o;
  o.song = SongHash();
  Hash sound;
  for (int b = 0; b < kBlocks; ++b) {
    const int32_t block = gPlayer.writeBlock.load();
    RenderBlock(gPlayer);
    sound.Add(gPlayer.ring + block * kBlockFrames * 2, kBlockBytes);
  }
  o.sound = sound.value;
  StopMusic();
  return o;
}

class SourceAgreement : public ::testing::Test {
 protected:
  void SetUp() override { StopMusic(); }
  void TearDown() override {
    StopMusic();
    std::remove(path_.c_str());
  }

  // Loads the first `length` bytes of `image` both ways; the outcome.
  Outcome Both(const std::vector<uint8_t>& image, size_t length) {
    const std::vector<uint8_t> part(image.begin(), image.begin() + long(length));
    FILE* f = std::fopen(path_.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return {};
    if (!part.empty()) std::fwrite(part.data(), 1, part.size(), f);
    std::fclose(f);
    static const uint8_t kNothing = 0;  // an empty image still has an address
    const Outcome memory = Load(part.empty() ? &kNothing : part.data(), uint32_t(part.size()), MUSIC_FROM_MEMORY);
    const Outcome file = Load(path_.c_str(), 0, MUSIC_FROM_FILE);
    EXPECT_EQ(memory.loaded, file.loaded) << length << ": " << memory.reason << " / " << file.reason;
    EXPECT_EQ(memory.failure, file.failure) << length;
    EXPECT_EQ(memory.reason, file.reason) << length;
    EXPECT_EQ(memory.song, file.song) << length;
    EXPECT_EQ(memory.sound, file.sound) << length;
    return memory;
  }

  // Cuts at every byte of the first `dense` bytes, then `spread` more
  // spread over the rest, and the whole image.
  void EveryCut(const std::vector<uint8_t>& image, size_t dense, size_t spread) {
    int accepted = 0;
    int refused = 0;
    std::vector<size_t> lengths;
    for (size_t n = 0; n < dense && n < image.size(); ++n) lengths.push_back(n);
    for (size_t k = 0; k < spread; ++k) lengths.push_back(dense + (image.size() - dense) * k / spread);
    lengths.push_back(image.size());
    for (size_t n : lengths) {
      const Outcome o = Both(image, n);
      if (o.loaded) ++accepted;
      else ++refused;
      if (n < 336) {  // the header is cut
        EXPECT_FALSE(o.loaded) << n;
        EXPECT_EQ(o.failure, n == 0 ? LoadFailure::NotModule : LoadFailure::Truncated) << n;
      }
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_TRUE(Both(image, image.size()).loaded);
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
  }

  // One file per test: ctest runs the tests side by side.
  std::string path_ = ::testing::TempDir() + "source_agreement_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".xm";
};

std::vector<uint8_t> ReadAll(const char* file) {
  std::ifstream in(std::string(MG_SOURCE_DIR "/../shared/testdata/modules/") + file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SourceAgreement, EveryCutOfABuiltModule) {
  // Patterns packed and plain, an instrument whose header seeks back, and
  // 8-bit, 16-bit and packed samples.
  XmModule m;
  m.channels = 3;
  m.orders = {0, 1};
  XmPattern a{.rows = 8};
  for (int r = 0; r < 8; ++r) a.events.push_back({r, r % 3, {uint8_t(49 + r), uint8_t(1 + r % 3), 0x40}});
  XmPattern b{.rows = 4, .packed = false, .headerLength = 13};
  b.events.push_back({0, 0, {60, 2}});
  m.patterns = {a, b};
  std::vector<int32_t> wave;
  for (int i = 0; i < 64; ++i) wave.push_back(i < 32 ? 90 : -90);
  XmInstrument lead;
  lead.samples = {Sample8(wave, 1, 0, 64), Sample16({1000, -1000, 3000, -3000}, 2, 0, 4)};
  XmInstrument empty;
  empty.headerSize = 29;
  XmInstrument packed;
  std::array<int8_t, 16> table = {0, 9, -9, 18, -18, 27, -27, 36, -36, 1, -1, 2, -2, 3, -3, 4};
  std::vector<uint8_t> indices;
  for (int i = 0; i < 65; ++i) indices.push_back(uint8_t((i * 7) & 15));
  packed.samples = {SamplePacked(table, indices, 1, 0, 64)};
  m.instruments = {lead, empty, packed};
  const std::vector<uint8_t> image = BuildXm(m);
  EveryCut(image, image.size(), 0);
}

TEST_F(SourceAgreement, CutsOfRealModules) {
  for (const char* file : {"vor__mph.xm", "ballz-data__finalman-quickie.xm", "njam-data__dali.xm"}) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> image = ReadAll(file);
    ASSERT_GT(image.size(), 4000u);
    EveryCut(image, 700, 160);
    if (HasFailure()) return;
  }
}

}  // namespace
