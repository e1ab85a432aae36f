// The decoding interface on odd headers and cut files: clamped speed and
// tempo, a first pass longer than the measuring limit, seeks far ahead, and
// modules cut in each of their regions.
#include <mgm.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/module_builder.h"

namespace {

struct Song {
  mgm_song* song = nullptr;
  mgm_error error{};
  explicit Song(const std::vector<uint8_t>& image, int32_t repeat = 0) {
    const mgm_options options{0, repeat};
    song = mgm_open_memory(image.data(), image.size(), &options, &error);
    EXPECT_NE(song, nullptr) << error.message;
  }
  ~Song() { mgm_close(song); }
  Song(const Song&) = delete;
  Song& operator=(const Song&) = delete;
  mgm_info Info() const {
    mgm_info info{};
    EXPECT_EQ(mgm_get_info(song, &info), MGM_OK);
    return info;
  }
  mgm_state State() const {
    mgm_state state{};
    EXPECT_EQ(mgm_get_state(song, &state), MGM_OK);
    return state;
  }
};

std::vector<int16_t> RenderAll(mgm_song* song) {
  std::vector<int16_t> out, buffer(2 * 4096);
  size_t n;
  while ((n = mgm_render_s16(song, buffer.data(), 4096)) > 0) out.insert(out.end(), buffer.begin(), buffer.begin() + 2 * n);
  return out;
}

// One note on a one-row pattern of `rows` rows.
XmModule Tone(uint16_t speed, uint16_t bpm, uint16_t rows = 4) {
  XmModule m;
  m.channels = 1;
  m.tempo = speed;
  m.bpm = bpm;
  m.patterns = {XmPattern{.rows = rows, .events = {{0, 0, {49, 1}}}}};
  XmInstrument in;
  std::vector<int32_t> wave(64);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = i < 32 ? 60 : -60;
  in.samples = {Sample8(wave, 1, 0, 64)};
  m.instruments = {in};
  return m;
}

// ---- Header values outside the tracker's range ---------------------------

struct ClampCase {
  uint16_t speed, bpm;
  uint32_t playedSpeed, playedBpm;
  const char* warning;
};

TEST(HeaderClamps, SpeedAndTempoOutsideTheRangePlayTheNearestValue) {
  const ClampCase cases[] = {
      {6, 125, 6, 125, ""},
      {1, 32, 1, 32, ""},
      {31, 255, 31, 255, ""},
      {0, 125, 1, 125, "speed 0 is outside 1 ... 31: plays at 1"},
      {32, 125, 31, 125, "speed 32 is outside 1 ... 31: plays at 31"},
      {65535, 125, 31, 125, "speed 65535 is outside 1 ... 31: plays at 31"},
      {6, 31, 6, 32, "tempo 31 BPM is outside 32 ... 1000: plays at 32"},
      {6, 0, 6, 32, "tempo 0 BPM is outside 32 ... 1000: plays at 32"},
      {6, 65535, 6, 1000, "tempo 65535 BPM is outside 32 ... 1000: plays at 1000"},
      {23644, 1, 31, 32,
       "speed 23644 is outside 1 ... 31: plays at 31; tempo 1 BPM is outside 32 ... 1000: plays at 32"},
  };
  for (const ClampCase& c : cases) {
    Song s(BuildXm(Tone(c.speed, c.bpm)));
    const mgm_info info = s.Info();
    const std::string what = std::to_string(c.speed) + "/" + std::to_string(c.bpm);
    EXPECT_EQ(info.initial_speed, c.playedSpeed) << what;
    EXPECT_EQ(info.initial_bpm, c.playedBpm) << what;
    EXPECT_EQ(info.warnings, c.warning[0] != 0 ? MGM_WARNING_CLAMPED : 0u) << what;
    EXPECT_STREQ(info.warning, c.warning) << what;
    // Four rows of the values played: 2.5 / BPM seconds a tick.
    const double tickFrames = std::floor(120000.0 / c.playedBpm);
    EXPECT_DOUBLE_EQ(info.duration_seconds, 4 * c.playedSpeed * tickFrames / 48000) << what;
    EXPECT_EQ(RenderAll(s.song).size() / 2, static_cast<size_t>(4 * c.playedSpeed * tickFrames)) << what;
  }
}

// ---- A first pass longer than a day ---------------------------------------

// 256 orders of a 256-row pattern at speed 31 and 32 BPM: rows of 116250
// frames, 44 hours of music in one pass.
XmModule DaysLong() {
  XmModule m = Tone(31, 32, 256);
  m.orders.assign(256, 0);
  return m;
}
constexpr uint64_t kRowFrames = 31 * 3750;

TEST(LongPasses, ADurationBeyondTheLimitIsUnknownAndOrderSeeksReadTheFirstPass) {
  Song s(BuildXm(DaysLong()));
  EXPECT_EQ(s.Info().duration_seconds, -1.0);
  // Reached within the limit: its place in the pass.
  ASSERT_EQ(mgm_seek_order(s.song, 10, 5), MGM_OK);
  EXPECT_EQ(std::llround(s.State().position_seconds * 48000), static_cast<long long>((10 * 256 + 5) * kRowFrames));
  EXPECT_EQ(s.State().order, 10u);
  EXPECT_EQ(s.State().row, 5u);
  // Not reached within it: a jump, from the song's start.
  ASSERT_EQ(mgm_seek_order(s.song, 200, 0), MGM_OK);
  int16_t frame[2];
  ASSERT_EQ(mgm_render_s16(s.song, frame, 1), 1u);
  EXPECT_EQ(s.State().order, 200u);
  // A row past the pattern's is refused.
  EXPECT_EQ(mgm_seek_order(s.song, 0, 300), MGM_ERROR_BAD_ARGUMENT);
}

TEST(LongPasses, SeeksMoreThanADayAheadAreRefusedAndOthersLandExactly) {
  Song s(BuildXm(DaysLong()), -1);
  const double day = 24 * 3600.0;
  for (double bad : {day + 1, 1e9, 1e300, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN(), -1.0})
    EXPECT_EQ(mgm_seek_seconds(s.song, bad), MGM_ERROR_BAD_ARGUMENT) << bad;
  EXPECT_EQ(std::llround(s.State().position_seconds * 48000), 0);
  // 23 hours in, then a day beyond that: each within a day of where it starts.
  ASSERT_EQ(mgm_seek_seconds(s.song, 23 * 3600.0), MGM_OK);
  EXPECT_EQ(std::llround(s.State().position_seconds), 23 * 3600);
  const uint64_t row = uint64_t{23} * 3600 * 48000 / kRowFrames;
  EXPECT_EQ(s.State().order, row / 256);
  EXPECT_EQ(s.State().row, row % 256);
  EXPECT_EQ(mgm_seek_seconds(s.song, 23 * 3600.0 + day), MGM_OK);
  EXPECT_EQ(std::llround(s.State().position_seconds), 23 * 3600 + 24 * 3600);
}

TEST(LongPasses, ASeekBeyondTheEndOfASongPlayedOnceEndsIt) {
  Song s(BuildXm(Tone(6, 125)));
  ASSERT_EQ(mgm_seek_seconds(s.song, 3600), MGM_OK);
  EXPECT_TRUE(s.State().ended);
  int16_t frame[2];
  EXPECT_EQ(mgm_render_s16(s.song, frame, 1), 0u);
  // Back from there, exactly the render from the start.
  const std::vector<int16_t> whole = [] {
    Song fresh(BuildXm(Tone(6, 125)));
    return RenderAll(fresh.song);
  }();
  ASSERT_EQ(mgm_seek_seconds(s.song, 0), MGM_OK);
  EXPECT_EQ(RenderAll(s.song), whole);
}

// ---- Modules cut short ----------------------------------------------------

// Two patterns of notes and three instruments of two samples each.
XmModule ThreeInstruments() {
  XmModule m;
  m.channels = 2;
  m.orders = {0, 1};
  m.patterns = {XmPattern{.rows = 8, .events = {{0, 0, {49, 1}}, {2, 1, {52, 2}}, {4, 0, {56, 3}}}},
                XmPattern{.rows = 8, .events = {{0, 1, {49, 3}}, {3, 0, {61, 2}}, {6, 1, {44, 1}}}}};
  for (int i = 0; i < 3; ++i) {
    XmInstrument in;
    std::vector<int32_t> a(600), b(600);
    for (size_t k = 0; k < a.size(); ++k) {
      a[k] = static_cast<int32_t>((k * (7 + i)) % 100) - 50;
      b[k] = static_cast<int32_t>((k * (3 + i)) % 80) - 40;
    }
    in.samples = {Sample8(a), Sample8(b)};
    in.keymap.fill(0);
    for (int n = 48; n < 96; ++n) in.keymap[n] = 1;
    m.instruments.push_back(in);
  }
  return m;
}

TEST(CutModules, EveryRegionLoadsPlayingWhatItHoldsAndSaysWhatIsMissing) {
  const XmModule m = ThreeInstruments();
  const std::vector<uint8_t> whole = BuildXm(m);
  XmModule upTo = m;
  upTo.instruments.clear();
  const size_t patternsEnd = BuildXm(upTo).size();
  upTo.instruments = {m.instruments[0]};
  const size_t second = BuildXm(upTo).size();  // where instrument 2 starts
  struct Cut {
    const char* region;
    size_t at;
    const char* says;
  } cuts[] = {
      {"pattern data", 336 + 9 + 4, "patterns 0 ... 1 are cut short, every instrument is silent"},
      {"pattern header", patternsEnd - 25, "pattern 1 is cut short, every instrument is silent"},
      {"last pattern's data", patternsEnd - 20, "pattern 1 is cut short, every instrument is silent"},
      {"instrument header", second + 100, "instrument 2 is cut short, 3 is silent"},
      {"sample header", second + 263 + 50, "instrument 2 is cut short, 3 is silent"},
      {"sample data", second + 263 + 80 + 700, "instrument 2 is cut short, 3 is silent"},
      {"last sample's data", whole.size() - 1, "instrument 3 is cut short"},
  };
  for (const Cut& c : cuts) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.at));
    // What it holds, and silence for the rest: the whole image with zeros
    // in place of the missing bytes.
    std::vector<uint8_t> padded = cut;
    padded.resize(whole.size(), 0);
    Song s(cut), reference(padded);
    // The open tells the bits before the info measures anything.
    EXPECT_EQ(s.error.warnings, MGM_WARNING_TRUNCATED) << c.region;
    EXPECT_EQ(reference.error.warnings, reference.Info().warnings) << c.region;
    const mgm_info info = s.Info();
    EXPECT_EQ(info.warnings, MGM_WARNING_TRUNCATED) << c.region;
    // The bytes missing are those the headers it holds announce.
    const std::string warning = info.warning;
    EXPECT_EQ(warning.rfind("the file ends ", 0), 0u) << warning;
    EXPECT_EQ(warning.substr(warning.find(" early: ") + 8), c.says) << warning;
    EXPECT_EQ(std::string(reference.Info().warning).find("the file ends"), std::string::npos) << c.region;
    EXPECT_EQ(info.duration_seconds, reference.Info().duration_seconds) << c.region;
    EXPECT_EQ(RenderAll(s.song), RenderAll(reference.song)) << c.region;
  }
  {
    // Cut inside the last instrument's data: exactly the bytes missing.
    const std::vector<uint8_t> cut(whole.begin(), whole.end() - 1234);
    EXPECT_STREQ(Song(cut).Info().warning, "the file ends 1,234 bytes early: instrument 3 is cut short");
    const std::vector<uint8_t> one(whole.begin(), whole.end() - 1);
    EXPECT_STREQ(Song(one).Info().warning, "the file ends 1 byte early: instrument 3 is cut short");
  }
  Song full(whole);
  EXPECT_EQ(full.error.warnings, 0u);
  EXPECT_EQ(full.Info().warnings, 0u);
  EXPECT_STREQ(full.Info().warning, "");
}

TEST(CutModules, SampleDataClaimedPastTheEndTakesNoMemory) {
  // 16 samples of 4 M points announced, the file ending in the first one's data.
  XmModule m = Tone(6, 125);
  m.instruments[0].samples.assign(16, Sample8(std::vector<int32_t>(4, 1)));
  for (XmSample& sample : m.instruments[0].samples) sample.lengthField = 4194303;
  const std::vector<uint8_t> image = BuildXm(m);
  Song s(image);
  const mgm_info info = s.Info();
  EXPECT_EQ(info.warnings, MGM_WARNING_TRUNCATED);
  EXPECT_LT(info.memory_bytes, size_t{9} << 20);
  mgm_sample second{};
  ASSERT_EQ(mgm_get_sample(s.song, 0, 1, &second), MGM_OK);
  EXPECT_EQ(second.length, 0u);
}

}  // namespace
