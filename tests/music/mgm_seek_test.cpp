// The first pass measured by its timing alone, and seeks that run on from
// the points saved on the way: on songs with loops of every kind, jumps,
// breaks, pattern delays, speed and tempo changes, in XM and MOD (S3M in
// mgm_seek_s3m_test.cpp), and the work a seek does on a costly song.
#include <mgm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/mgm_song.h"
#include "music/seek_points.h"
#include "tests/music/seek_checks.h"
#include "tests/support/mod_builder.h"
#include "tests/support/song_end_modules.h"

using namespace mgm;

namespace {

struct Opened {
  mgm_song* song = nullptr;
  Opened(const std::vector<uint8_t>& image, uint32_t rate, int32_t repeat) {
    const mgm_options options{rate, repeat};
    mgm_error error{};
    song = mgm_open_memory(image.data(), image.size(), &options, &error);
    EXPECT_NE(song, nullptr) << error.message;
  }
  ~Opened() { mgm_close(song); }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
};

// The first pass played tick by tick in full, as the player plays it.
struct PassMap {
  std::vector<uint64_t> rows;
  double duration = -1;
};
PassMap PlayedInFull(mgm_song& m) {
  Restart(m);
  Song& s = m.song;
  PassMap map{std::vector<uint64_t>(size_t(s.songLength) * 256, kNotReached)};
  uint64_t frames = 0;
  while (frames < kMeasureSeconds * m.rate) {
    const bool rowStart = s.tick == 0;
    if (PlayTimedTick(m, 1)) {
      map.duration = static_cast<double>(frames) / m.rate;
      break;
    }
    if (rowStart && s.order >= 0 && s.order < s.songLength && s.row >= 0 && s.row < 256) {
      uint64_t& at = map.rows[size_t(s.order) * 256 + size_t(s.row)];
      if (at == kNotReached) at = frames;
    }
    frames += static_cast<uint64_t>(s.tickFramesLeft > 0 ? s.tickFramesLeft : 1);
    s.tickFramesLeft = 0;
  }
  Restart(m);
  return map;
}

std::vector<int16_t> RenderAll(mgm_song* song, size_t cap) {
  std::vector<int16_t> out, buffer(2 * 4096);
  size_t n;
  while (out.size() < 2 * cap && (n = mgm_render_s16(song, buffer.data(), 4096)) > 0)
    out.insert(out.end(), buffer.begin(), buffer.begin() + 2 * n);
  return out;
}

uint64_t PositionFrame(mgm_song* song, uint32_t rate) {
  mgm_state state{};
  mgm_get_state(song, &state);
  return static_cast<uint64_t>(state.position_seconds * rate + 0.5);
}

// The 1500 frames from the song's position are those of the render.
void ExpectRenderFrom(mgm_song* song, const std::vector<int16_t>& all, uint64_t frame, const std::string& what) {
  const uint64_t frames = all.size() / 2;
  std::vector<int16_t> got(2 * 1500);
  const size_t n = mgm_render_s16(song, got.data(), 1500);
  ASSERT_EQ(n, std::min<uint64_t>(1500, frames - std::min(frame, frames))) << what << " at frame " << frame;
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 2 * n, all.begin() + 2 * frame)) << what << " at frame " << frame;
}

// ---- Songs ------------------------------------------------------------------

// Speed and tempo changes, pattern delays (beside a speed change, inside a
// loop), a loop, a break and a jump back to the restart position.
XmModule Steered() {
  using song_end_detail::Effect;
  using song_end_detail::Notes;
  constexpr uint8_t B = 0x0B, D = 0x0D, E = 0x0E, F = 0x0F;
  XmModule m = song_end_detail::Module(
      {0, 1, 2, 1},
      {Notes(0, {Effect(2, 1, F, 3), Effect(3, 2, E, 0xE2), Effect(3, 1, F, 0x50), Effect(6, 2, E, 0x60),
                 Effect(8, 2, E, 0xE1), Effect(9, 2, E, 0x62)}),
       Notes(20, {Effect(1, 1, F, 9), Effect(4, 2, F, 0xC8), Effect(11, 1, D, 0x02)}),
       Notes(40, {Effect(5, 1, E, 0xE3), Effect(7, 2, F, 2), Effect(15, 1, B, 3)})},
      1);
  m.instruments[0].vol = {.points = {{0, 64}, {30, 10}, {60, 50}}, .loopStart = 1, .loopEnd = 2, .type = 1 | 4};
  m.instruments[0].vibDepth = 6;
  m.instruments[0].vibRate = 20;
  return m;
}

// A MOD: a pattern loop, a delay beside a speed change, a tempo change, a
// break and a jump.
std::vector<uint8_t> SteeredMod() {
  ModModule m;
  m.orders = {0, 1, 0};
  m.samples[0] = ModSquare(64, true);
  m.samples[1] = ModSine(100, 40, true);
  ModPattern a, b;
  for (uint8_t row = 0; row < 64; row += 2) a.events.push_back({row, 0, {ModPeriod("C-2"), 1}});
  for (uint8_t row = 1; row < 64; row += 3) b.events.push_back({row, 1, {ModPeriod("G-2"), 2}});
  a.events.push_back({4, 2, {0, 0, 14, 0x60}});
  a.events.push_back({7, 2, {0, 0, 14, 0x62}});
  a.events.push_back({9, 3, {0, 0, 14, 0xE2}});
  a.events.push_back({9, 2, {0, 0, 15, 4}});
  a.events.push_back({12, 3, {0, 0, 15, 0x60}});
  a.events.push_back({30, 2, {0, 0, 13, 0x10}});
  b.events.push_back({6, 2, {0, 0, 15, 8}});
  b.events.push_back({40, 3, {0, 0, 11, 2}});
  m.patterns = {a, b};
  return BuildMod(m);
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> RealModule(const char* name) {
  return FileBytes(std::string(MG_SOURCE_DIR "/../shared/testdata/modules/") + name);
}

// The regression corpus's loops, delays and jumps in every format.
const char* const kRegressionModules[] = {"mod-loops-and-delays-on-every-channel.mod", "mod-tiny-loops-and-limits.mod",
                                          "s3m-loops-and-jumps.s3m", "s3m-row-tails.s3m",
                                          "it-voice-of-a-run-out-sample-taken.it", "header-speed-23644.xm"};

const char* const kRealModules[] = {"ballz-data__finalman-quickie.xm", "ceferino-data__menu.xm",
                                    "heroes-sound-tracks__heroes01.xm", "njam-data__dali.xm",
                                    "vodovod__walk.xm", "vor__mph.xm"};

// ---- The first pass ---------------------------------------------------------

TEST(FirstPass, TheTimingAloneMeasuresWhatPlayingInFullMeasures) {
  for (const SongEndCase& c : SongEndCases()) ExpectTimingAloneMeasuresThePass(BuildXm(c.module), c.name);
  ExpectTimingAloneMeasuresThePass(BuildXm(Steered()), "steered");
  ExpectTimingAloneMeasuresThePass(SteeredMod(), "steered mod");
  for (const char* name : kRealModules) ExpectTimingAloneMeasuresThePass(RealModule(name), name);
  for (const char* name : kRegressionModules)
    ExpectTimingAloneMeasuresThePass(FileBytes(std::string(MG_SOURCE_DIR "/tests/regressions/") + name), name);
}

// ---- Seeking ----------------------------------------------------------------

TEST(SeekPoints, SeeksLandOnTheRenderAcrossLoopsDelaysAndPasses) {
  for (const SongEndCase& c : SongEndCases()) ExpectSeeksLandOnTheRender(BuildXm(c.module), 30, c.name);
  ExpectSeeksLandOnTheRender(BuildXm(Steered()), 12, "steered");
  ExpectSeeksLandOnTheRender(SteeredMod(), 6, "steered mod");
  ExpectSeeksLandOnTheRender(RealModule("vodovod__walk.xm"), 1, "vodovod__walk.xm");
}

// A song of 8 channels busy at speed 31 and 1000 BPM, played for ever: 4096
// rows, 127,000 ticks a pass; a note in every cell, or in every fourth row
// (then each pass starts with the last notes of the one before fading, where
// the first started in silence).
std::vector<uint8_t> BusySong(int rowsANote) {
  XmModule m;
  m.channels = 8;
  m.tempo = 31;
  m.bpm = 1000;
  m.orders.assign(64, 0);
  XmPattern p;
  for (int row = 0; row < 64; ++row)
    for (int c = 0; c < 8 && row % rowsANote == 0; ++c)
      p.events.push_back({row, c, {static_cast<uint8_t>(30 + (row * 7 + c) % 40), 1}});
  m.patterns = {p};
  XmInstrument in;
  std::vector<int32_t> wave(300);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int32_t>(i % 50) - 25;
  in.samples = {Sample8(wave, 1, 100, 200)};
  m.instruments = {in};
  return BuildXm(m);
}

void ExpectSeeksPlayAtMostASpacing(int rowsANote) {
  SCOPED_TRACE("a note every " + std::to_string(rowsANote) + " rows");
  const std::vector<uint8_t> image = BusySong(rowsANote);
  Opened s(image, 0, -1);
  mgm_info info{};
  ASSERT_EQ(mgm_get_info(s.song, &info), MGM_OK);
  const uint64_t passTicks = 64 * 64 * 31;
  ASSERT_DOUBLE_EQ(info.duration_seconds, passTicks * 120 / 48000.0);
  // The first seek a day ahead runs through a pass and a few rows: the
  // second pass's second row (or 65th) comes as the first pass's did, and
  // the song repeats itself from there.
  const double day = 23.99 * 3600;
  ASSERT_EQ(mgm_seek_seconds(s.song, day), MGM_OK);
  EXPECT_LE(s.song->seekTicks, passTicks + (rowsANote == 1 ? 2 : 65) * 31 + 10 * 400);
  ASSERT_NE(s.song->seekPoints, nullptr);
  EXPECT_EQ(s.song->seekPoints->period, passTicks * 120);
  // Then anywhere: at most the spacing's ticks (400 a second) and a block's.
  const uint64_t spacingTicks = s.song->seekPoints->spacing / 120 + 2 * 1024 / 120 + 2;
  uint64_t seed = 12345;
  for (int i = 0; i < 40; ++i) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    const double at = static_cast<double>(seed >> 11) / 9007199254740992.0 * day;
    const uint64_t before = s.song->seekTicks;
    ASSERT_EQ(mgm_seek_seconds(s.song, at), MGM_OK);
    EXPECT_LE(s.song->seekTicks - before, spacingTicks) << "to " << at << " s";
    EXPECT_EQ(PositionFrame(s.song, 48000), static_cast<uint64_t>(at * 48000)) << "to " << at << " s";
  }
  // The same place in a later pass sounds as in the second.
  const uint64_t pass = passTicks * 120, into = 777777;
  std::vector<int16_t> second(2 * 2000), later(2 * 2000);
  ASSERT_EQ(mgm_seek_seconds(s.song, (pass + into + 0.5) / 48000), MGM_OK);
  ASSERT_EQ(mgm_render_s16(s.song, second.data(), 2000), 2000u);
  ASSERT_EQ(mgm_seek_seconds(s.song, (200 * pass + into + 0.5) / 48000), MGM_OK);
  ASSERT_EQ(mgm_render_s16(s.song, later.data(), 2000), 2000u);
  EXPECT_TRUE(second == later);
  mgm_state state{};
  mgm_get_state(s.song, &state);
  EXPECT_EQ(state.pass, 201u);
}

TEST(SeekPoints, ASeekPlaysAtMostASpacingOfTicksOnceThePointsAreThere) {
  for (const int rowsANote : {1, 4}) ExpectSeeksPlayAtMostASpacing(rowsANote);
}

}  // namespace

// ---- The checks every format's fixtures run -----------------------------------

void ExpectTimingAloneMeasuresThePass(const std::vector<uint8_t>& image, const std::string& what) {
  struct Setting {
    uint32_t rate;
    double tempo;
  } settings[] = {{0, 1}, {44100, 1}, {0, 1.37}};
  for (const Setting& at : settings) {
    Opened s(image, at.rate, 0);
    if (s.song == nullptr) return;
    ASSERT_EQ(mgm_set_tempo_factor(s.song, at.tempo), MGM_OK);
    const std::string where = what + " at " + std::to_string(at.rate) + " Hz, tempo " + std::to_string(at.tempo);
    MeasureFirstPass(*s.song);
    const std::vector<uint64_t> rows(s.song->rowFrames, s.song->rowFrames + size_t(s.song->song.songLength) * 256);
    const PassMap full = PlayedInFull(*s.song);
    EXPECT_EQ(s.song->duration, full.duration) << where;
    EXPECT_TRUE(rows == full.rows) << where;
  }
}

void ExpectSeeksLandOnTheRender(const std::vector<uint8_t>& image, int32_t repeat, const std::string& what) {
  for (uint32_t rate : {48000u, 44100u, 8000u}) {
    std::vector<int16_t> all;
    {
      Opened whole(image, rate, repeat);
      if (whole.song == nullptr) return;
      all = RenderAll(whole.song, size_t{rate} * 600);
    }
    const uint64_t frames = all.size() / 2;
    ASSERT_GT(frames, 0u) << what;
    const std::string where = what + " at " + std::to_string(rate) + " Hz";
    Opened s(image, rate, repeat);
    // Forward and back, near and far, on and beside block boundaries.
    uint64_t seed = 99;
    for (int i = 0; i < 30; ++i) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      uint64_t frame = (seed >> 20) % frames;
      if (i % 5 == 1) frame = frame / 1024 * 1024;
      if (i % 7 == 3) frame = frames - 1 - (seed >> 40) % std::min<uint64_t>(frames, 3000);
      ASSERT_EQ(mgm_seek_seconds(s.song, (static_cast<double>(frame) + 0.5) / rate), MGM_OK) << where;
      EXPECT_EQ(PositionFrame(s.song, rate), frame) << where;
      ExpectRenderFrom(s.song, all, frame, where);
    }
    // By order: where the first pass first reaches the order's row 0.
    mgm_info info{};
    mgm_get_info(s.song, &info);
    for (uint32_t order = 0; order < info.orders; ++order) {
      if (s.song->rowFrames[size_t(order) * 256] == kNotReached) continue;
      ASSERT_EQ(mgm_seek_order(s.song, order, 0), MGM_OK) << where;
      const uint64_t frame = PositionFrame(s.song, rate);
      EXPECT_EQ(frame, s.song->rowFrames[size_t(order) * 256]) << where << ", order " << order;
      ExpectRenderFrom(s.song, all, frame, where + ", order " + std::to_string(order));
    }
  }
}
