// The decoding interface against the host player's block renderer (what
// xm-render writes), against itself (seeking, muting, other rates), and on
// bad input.
#include <mgm.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/player_pump.h"
#include "tests/support/module_builder.h"

using namespace mgm;

// mgm_header_check.c and .cpp.
extern "C" int MgmHeaderIsC99(void);
int MgmHeaderIsCpp();

namespace {

std::string ModulePath(const char* file) {
  return std::string(MG_SOURCE_DIR "/../shared/testdata/modules/") + file;
}

// Two real modules: linear and Amiga tables, loops, many channels.
const char* const kModules[] = {"vodovod__walk.xm", "ballz-data__finalman-quickie.xm"};

struct OpenSong {
  mgm_song* song = nullptr;
  explicit OpenSong(const std::string& path, uint32_t rate = 0, int32_t repeat = 0) {
    mgm_options options{rate, repeat};
    mgm_error error{};
    song = mgm_open_file(path.c_str(), &options, &error);
    EXPECT_NE(song, nullptr) << path << ": " << error.message;
  }
  ~OpenSong() { mgm_close(song); }
  OpenSong(const OpenSong&) = delete;
  OpenSong& operator=(const OpenSong&) = delete;
};

// Everything the song renders, `chunk` frames per call.
std::vector<int16_t> RenderAll(mgm_song* song, size_t chunk, size_t cap = size_t{1} << 26) {
  std::vector<int16_t> out;
  std::vector<int16_t> buffer(2 * chunk);
  while (out.size() < cap) {
    size_t n = mgm_render_s16(song, buffer.data(), chunk);
    out.insert(out.end(), buffer.begin(), buffer.begin() + 2 * n);
    if (n < chunk) break;
  }
  return out;
}

// The host player's offline render of one pass (xm-render's loop).
std::vector<int16_t> HostRender(const std::string& path, uint32_t passes) {
  std::vector<int16_t> out;
  EXPECT_TRUE(LoadPlayerSong(path.c_str(), 0, MUSIC_FROM_FILE, passes));
  for (;;) {
    const int32_t block = gPlayer.writeBlock.load();
    RenderBlock(gPlayer);
    const bool ended = gPlayer.songEnded.load() != 0;
    const uint32_t n = ended ? gPlayer.endBlockFrames : kBlockFrames;
    const int16_t* samples = gPlayer.ring + block * kBlockFrames * 2;
    out.insert(out.end(), samples, samples + 2 * n);
    if (ended) break;
  }
  StopMusic();
  return out;
}

class Decoding : public ::testing::TestWithParam<const char*> {};

TEST_P(Decoding, GivesTheHostRendersBytesInAnyChunks) {
  const std::vector<int16_t> host = HostRender(ModulePath(GetParam()), 1);
  ASSERT_GT(host.size(), 48000u);
  for (size_t chunk : {size_t{1024}, size_t{7}, size_t{4001}}) {
    OpenSong s(ModulePath(GetParam()));
    EXPECT_TRUE(RenderAll(s.song, chunk) == host) << "chunks of " << chunk;
  }
  OpenSong twice(ModulePath(GetParam()), 0, 1);
  EXPECT_TRUE(RenderAll(twice.song, 1024) == HostRender(ModulePath(GetParam()), 2));
}

TEST_P(Decoding, AskingForTheInfoMidSongChangesNothing) {
  OpenSong whole(ModulePath(GetParam())), s(ModulePath(GetParam()));
  const std::vector<int16_t> all = RenderAll(whole.song, 1024);
  std::vector<int16_t> part(2 * 100000);
  ASSERT_EQ(mgm_render_s16(s.song, part.data(), 70000), 70000u);
  mgm_info info{};
  mgm_get_info(s.song, &info);  // measures the length the first time
  EXPECT_NEAR(info.duration_seconds, all.size() / 2 / 48000.0, 1e-9);
  ASSERT_EQ(mgm_render_s16(s.song, part.data() + 2 * 70000, 30000), 30000u);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin()));
}

TEST_P(Decoding, FloatIsTheSameMixWithinOneStep) {
  OpenSong a(ModulePath(GetParam())), b(ModulePath(GetParam()));
  std::vector<int16_t> s16(2 * 48000);
  std::vector<float> f32(2 * 48000);
  ASSERT_EQ(mgm_render_s16(a.song, s16.data(), 48000), 48000u);
  ASSERT_EQ(mgm_render_f32(b.song, f32.data(), 48000), 48000u);
  size_t checked = 0;
  for (size_t i = 0; i < s16.size(); ++i) {
    if (s16[i] == 32767 || s16[i] == -32767) continue;
    ASSERT_LE(std::fabs(f32[i] * 32768.0f - s16[i]), 1.0f) << "value " << i;
    ++checked;
  }
  EXPECT_GT(checked, s16.size() / 2);
}

TEST_P(Decoding, SeekingContinuesTheRenderFromTheStart) {
  OpenSong whole(ModulePath(GetParam()));
  const std::vector<int16_t> all = RenderAll(whole.song, 1024);
  const uint64_t frames = all.size() / 2;
  OpenSong s(ModulePath(GetParam()));
  // Forward, back, on and beside block boundaries, and at the very end.
  for (uint64_t frame : {uint64_t{48000 * 3 + 17}, uint64_t{1024}, uint64_t{0}, uint64_t{1023},
                         frames / 2, frames - 5, uint64_t{48000 * 3 + 17} + 4096}) {
    ASSERT_EQ(mgm_seek_seconds(s.song, (static_cast<double>(frame) + 0.5) / 48000), MGM_OK);
    mgm_state state{};
    mgm_get_state(s.song, &state);
    EXPECT_EQ(std::llround(state.position_seconds * 48000), static_cast<long long>(frame));
    std::vector<int16_t> got(2 * 3000);
    size_t n = mgm_render_s16(s.song, got.data(), 3000);
    ASSERT_EQ(n, std::min<uint64_t>(3000, frames - frame)) << "at frame " << frame;
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 2 * n, all.begin() + 2 * frame)) << "at frame " << frame;
  }
  // Far past the end: ended at once; more than a day ahead: refused.
  EXPECT_EQ(mgm_seek_seconds(s.song, 1e6), MGM_ERROR_BAD_ARGUMENT);
  ASSERT_EQ(mgm_seek_seconds(s.song, 86000), MGM_OK);
  int16_t none[2];
  EXPECT_EQ(mgm_render_s16(s.song, none, 1), 0u);
  mgm_state state{};
  mgm_get_state(s.song, &state);
  EXPECT_TRUE(state.ended);
}

TEST_P(Decoding, AMutedChannelComesBackAsItWouldHaveSounded) {
  OpenSong whole(ModulePath(GetParam()));
  const std::vector<int16_t> all = RenderAll(whole.song, 1024);
  OpenSong s(ModulePath(GetParam()));
  mgm_info info{};
  mgm_get_info(s.song, &info);
  std::vector<int16_t> part(2 * 1024);
  for (uint32_t c = 0; c < info.channels; ++c) mgm_set_channel_mute(s.song, c, 1);
  // 100 blocks with every channel muted are silent...
  for (int b = 0; b < 100; ++b) {
    ASSERT_EQ(mgm_render_s16(s.song, part.data(), 1024), 1024u);
    for (int16_t v : part) ASSERT_EQ(v, 0);
  }
  mgm_state state{};
  mgm_get_state(s.song, &state);
  EXPECT_TRUE(state.channel[0].muted);
  EXPECT_EQ(state.channel[0].level, 0u);
  // ...and unmuted, the sound is the song's at that point.
  for (uint32_t c = 0; c < info.channels; ++c) mgm_set_channel_mute(s.song, c, 0);
  ASSERT_EQ(mgm_render_s16(s.song, part.data(), 1024), 1024u);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin() + 2 * 100 * 1024));
}

TEST_P(Decoding, OtherRatesLastAsLongAndKeepThePitch) {
  OpenSong at48(ModulePath(GetParam())), at44(ModulePath(GetParam()), 44100), at8(ModulePath(GetParam()), 8000);
  mgm_info i48{}, i44{}, i8{};
  mgm_get_info(at48.song, &i48);
  mgm_get_info(at44.song, &i44);
  mgm_get_info(at8.song, &i8);
  const double tick = 2.5 / 32;  // the longest tick, at 32 BPM
  EXPECT_NEAR(i44.duration_seconds, i48.duration_seconds, tick);
  EXPECT_NEAR(i8.duration_seconds, i48.duration_seconds, tick);
  const std::vector<int16_t> a = RenderAll(at48.song, 1024), b = RenderAll(at44.song, 1024);
  EXPECT_NEAR(static_cast<double>(b.size() / 2) / 44100, i44.duration_seconds, 1.0 / 44100);
  EXPECT_NEAR(static_cast<double>(a.size() / 2) / 48000, i48.duration_seconds, 1.0 / 48000);
  // The same pitch: as many sign changes of the left channel per second.
  auto crossings = [](const std::vector<int16_t>& v) {
    size_t n = 0;
    for (size_t i = 2; i < v.size(); i += 2) n += (v[i] >= 0) != (v[i - 2] >= 0);
    return static_cast<double>(n);
  };
  const double per48 = crossings(a) / i48.duration_seconds, per44 = crossings(b) / i44.duration_seconds;
  EXPECT_NEAR(per44 / per48, 1.0, 0.02);
}

TEST_P(Decoding, SeekingToAnOrderStartsItsRowAsPlayingReachesIt) {
  OpenSong s(ModulePath(GetParam()));
  mgm_info info{};
  mgm_get_info(s.song, &info);
  ASSERT_GT(info.orders, 2u);
  const uint32_t order = info.orders / 2;
  ASSERT_EQ(mgm_seek_order(s.song, order, 0), MGM_OK);
  mgm_state state{};
  mgm_get_state(s.song, &state);
  EXPECT_GT(state.position_seconds, 0.0);
  std::vector<int16_t> got(2 * 2048), expected(2 * 2048);
  ASSERT_EQ(mgm_render_s16(s.song, got.data(), 2048), 2048u);
  mgm_get_state(s.song, &state);
  EXPECT_EQ(state.order, order);
  OpenSong t(ModulePath(GetParam()));
  mgm_state before{};
  ASSERT_EQ(mgm_seek_order(t.song, order, 0), MGM_OK);
  mgm_get_state(t.song, &before);
  OpenSong u(ModulePath(GetParam()));
  // Seconds a hair past the row's first frame give the same frame.
  ASSERT_EQ(mgm_seek_seconds(u.song, before.position_seconds + 0.1 / 48000), MGM_OK);
  ASSERT_EQ(mgm_render_s16(u.song, expected.data(), 2048), 2048u);
  EXPECT_TRUE(got == expected);
  EXPECT_EQ(mgm_seek_order(s.song, info.orders, 0), MGM_ERROR_BAD_ARGUMENT);
}

INSTANTIATE_TEST_SUITE_P(Shared, Decoding, ::testing::ValuesIn(kModules));

TEST(DecodingThreads, SongsDecodeOnTheirOwnThreadsAlike) {
  const std::string path = ModulePath(kModules[0]);
  std::vector<int16_t> alone;
  {
    OpenSong s(path);
    alone = RenderAll(s.song, 1024, 2 * 48000 * 20);
  }
  std::vector<int16_t> results[3];
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([&path, &result] {
      OpenSong s(path);
      result = RenderAll(s.song, 777, 2 * 48000 * 20);
    });
  }
  for (auto& t : threads) t.join();
  for (auto& result : results) {
    result.resize(std::min(result.size(), alone.size()));
    EXPECT_TRUE(std::equal(result.begin(), result.end(), alone.begin()));
  }
}

TEST(DecodingErrors, RefusalsSayWhy) {
  const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                         0,    0,   1,   0,   0,    0,    1,    0,    8, 6, 0, 0,  0};
  mgm_error error{};
  EXPECT_EQ(mgm_open_memory(png, sizeof png, nullptr, &error), nullptr);
  EXPECT_EQ(error.code, MGM_ERROR_NOT_MODULE);
  EXPECT_STREQ(error.message, "not an XM module");

  EXPECT_EQ(mgm_open_file("/nonexistent/song.xm", nullptr, &error), nullptr);
  EXPECT_EQ(error.code, MGM_ERROR_CANNOT_READ);
  EXPECT_NE(error.message[0], '\0');

  const mgm_options slow{7999, 0};
  EXPECT_EQ(mgm_open_file(ModulePath(kModules[0]).c_str(), &slow, &error), nullptr);
  EXPECT_EQ(error.code, MGM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(mgm_open_memory(nullptr, 10, nullptr, &error), nullptr);
  EXPECT_EQ(error.code, MGM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(mgm_open_memory(png, sizeof png, nullptr, nullptr), nullptr);  // no record: fine

  // A module whose sample data the image does not hold.
  XmModule m;
  m.channels = 2;
  m.patterns = {XmPattern{}};
  m.patterns[0].rows = 4;
  XmInstrument in;
  XmSample big;
  big.values.assign(4000, 1);
  in.samples = {big, big};
  m.instruments = {in};
  std::vector<uint8_t> image = BuildXm(m);
  image.erase(image.end() - 4500, image.end());
  // Cut inside its sample data: it loads, and says so.
  mgm_song* cut = mgm_open_memory(image.data(), image.size(), nullptr, &error);
  ASSERT_NE(cut, nullptr);
  mgm_info info{};
  mgm_get_info(cut, &info);
  EXPECT_EQ(info.warnings, MGM_WARNING_TRUNCATED);
  EXPECT_STREQ(info.warning, "the file ends 4,500 bytes early: instrument 1 is cut short");
  mgm_close(cut);

  // Calls on nothing do nothing.
  EXPECT_EQ(mgm_render_s16(nullptr, nullptr, 10), 0u);
  EXPECT_EQ(mgm_get_info(nullptr, nullptr), MGM_ERROR_BAD_ARGUMENT);
  mgm_set_channel_mute(nullptr, 0, 1);
  mgm_close(nullptr);
}

TEST(DecodingInfo, ReadsEveryInstrumentTheLoaderTakes) {
  // More instruments than an XM holds (the loader takes up to 255).
  XmModule m;
  m.channels = 1;
  m.patterns = {XmPattern{}};
  m.instruments.resize(200);
  XmSample one;
  one.values.assign(16, 3);
  m.instruments[199].samples = {one};
  const std::vector<uint8_t> image = BuildXm(m);
  mgm_song* song = mgm_open_memory(image.data(), image.size(), nullptr, nullptr);
  ASSERT_NE(song, nullptr);
  mgm_info info{};
  mgm_get_info(song, &info);
  EXPECT_EQ(info.instruments, 200u);
  mgm_instrument in{};
  ASSERT_EQ(mgm_get_instrument(song, 199, &in), MGM_OK);
  EXPECT_EQ(in.samples, 1u);
  mgm_sample sample{};
  ASSERT_EQ(mgm_get_sample(song, 199, 0, &sample), MGM_OK);
  EXPECT_EQ(sample.length, 16u);
  mgm_close(song);
}

TEST(DecodingInfo, TheHeaderIsCAndCpp) {
  EXPECT_EQ(MgmHeaderIsC99(), 1);
  EXPECT_EQ(MgmHeaderIsCpp(), 4);
}

TEST(DecodingInfo, DescribesTheSong) {
  OpenSong s(ModulePath(kModules[1]));
  mgm_info info{};
  ASSERT_EQ(mgm_get_info(s.song, &info), MGM_OK);
  EXPECT_GT(info.channels, 0u);
  EXPECT_GT(info.instruments, 0u);
  EXPECT_GT(info.samples, 0u);
  EXPECT_GT(info.duration_seconds, 10.0);
  EXPECT_EQ(info.sample_rate, 48000u);
  mgm_instrument in{};
  ASSERT_EQ(mgm_get_instrument(s.song, 0, &in), MGM_OK);
  EXPECT_EQ(mgm_get_instrument(s.song, info.instruments, &in), MGM_ERROR_BAD_ARGUMENT);
  mgm_pattern pattern{};
  ASSERT_EQ(mgm_get_pattern(s.song, info.order_table[0], &pattern), MGM_OK);
  const uint32_t rows = pattern.rows;
  EXPECT_GT(rows, 0u);
  EXPECT_TRUE(pattern.stored);
  EXPECT_GT(info.memory_bytes, 0u);
  mgm_cell cell{};
  EXPECT_EQ(mgm_get_cell(s.song, info.order_table[0], rows, 0, &cell), MGM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(mgm_get_cell(s.song, info.order_table[0], 0, info.channels, &cell), MGM_ERROR_BAD_ARGUMENT);
  EXPECT_GE(mgm_version(), 10000u);
}

}  // namespace
