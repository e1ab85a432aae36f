// The render controls: gain and mono output against the default render of
// the same song, refusals, and the defaults leaving the bytes as they are.
#include <mgm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string ModulePath(const char* file) {
  return std::string(MG_SOURCE_DIR "/../shared/testdata/modules/") + file;
}

struct Song {
  mgm_song* song;
  explicit Song(const char* file = "vodovod__walk.xm") : song(mgm_open_file(ModulePath(file).c_str(), nullptr, nullptr)) {
    EXPECT_NE(song, nullptr);
  }
  ~Song() { mgm_close(song); }
  Song(const Song&) = delete;
  Song& operator=(const Song&) = delete;
};

template <typename T, typename RenderCall>
std::vector<T> RenderSome(mgm_song* song, size_t frames, size_t chunk, int channels, RenderCall render) {
  std::vector<T> out(channels * frames);
  for (size_t done = 0; done < frames;) {
    const size_t n = render(song, out.data() + channels * done, std::min(chunk, frames - done));
    if (n == 0) break;
    done += n;
  }
  return out;
}

constexpr size_t kFrames = 5 * 48000;

std::vector<int16_t> Stereo(mgm_song* song, size_t chunk = 1000) {
  return RenderSome<int16_t>(song, kFrames, chunk, 2, mgm_render_s16);
}

// Each gain scales every unclipped sample by 10^(mB / 2000), within one step.
TEST(DecodingControls, GainScalesTheSamples) {
  Song plain;
  const std::vector<int16_t> unity = Stereo(plain.song);
  for (int32_t mB : {0, -602, -1204, 300, 602}) {
    Song s;
    ASSERT_EQ(mgm_set_gain_millibel(s.song, mB), MGM_OK);
    int32_t got = 1;
    ASSERT_EQ(mgm_get_gain_millibel(s.song, &got), MGM_OK);
    EXPECT_EQ(got, mB);
    const std::vector<int16_t> scaled = Stereo(s.song, 777);
    if (mB == 0) {
      EXPECT_TRUE(scaled == unity);
      continue;
    }
    const double factor = std::pow(10.0, mB / 2000.0);
    size_t off = 0, loud = 0;
    for (size_t i = 0; i < unity.size(); ++i) {
      const double want = unity[i] * factor;
      if (std::fabs(want) >= 32000 || std::abs(unity[i]) >= 32767) continue;
      if (std::fabs(scaled[i] - want) > 1.0 + factor) ++off;
      if (std::abs(unity[i]) > 1000) ++loud;
    }
    EXPECT_EQ(off, 0u) << mB << " mB";
    EXPECT_GT(loud, 1000u);
  }
}

// Mono is (left + right) / 2 of the same mix, in any chunks (odd ones too).
TEST(DecodingControls, MonoIsTheMeanOfBothSides) {
  Song stereo, stereoFloat, mono, monoOdd, monoFloat;
  const std::vector<int16_t> both = Stereo(stereo.song);
  const std::vector<float> bothFloat = RenderSome<float>(stereoFloat.song, kFrames, 1000, 2, mgm_render_f32);
  const std::vector<int16_t> one = RenderSome<int16_t>(mono.song, kFrames, 1024, 1, mgm_render_mono_s16);
  const std::vector<int16_t> oneOdd = RenderSome<int16_t>(monoOdd.song, kFrames, 333, 1, mgm_render_mono_s16);
  const std::vector<float> oneFloat = RenderSome<float>(monoFloat.song, kFrames, 777, 1, mgm_render_mono_f32);
  EXPECT_TRUE(one == oneOdd);
  size_t off = 0, offFloat = 0;
  for (size_t f = 0; f < kFrames; ++f) {
    const double mean = (both[2 * f] + both[2 * f + 1]) / 2.0;
    if (std::fabs(one[f] - mean) > 1.0) ++off;
    const double meanFloat = (static_cast<double>(bothFloat[2 * f]) + bothFloat[2 * f + 1]) / 2;
    if (std::fabs(oneFloat[f] - meanFloat) > 1e-6) ++offFloat;
  }
  EXPECT_EQ(off, 0u);
  EXPECT_EQ(offFloat, 0u);
}

size_t FramesToTheEnd(mgm_song* song) {
  std::vector<int16_t> buffer(2 * 4096);
  size_t total = 0, n;
  while ((n = mgm_render_s16(song, buffer.data(), 4096)) > 0) total += n;
  return total;
}

// The tempo factor shortens every tick; duration_seconds follows and is
// what play-once renders. Back at 1 the bytes are the default's.
TEST(DecodingControls, TempoScalesTheDuration) {
  Song plain;
  mgm_info info{};
  mgm_get_info(plain.song, &info);
  const double once = info.duration_seconds;
  const std::vector<int16_t> unity = Stereo(plain.song);
  for (double tempo : {2.0, 0.5, 1.5, 4.0}) {
    Song s;
    ASSERT_EQ(mgm_set_tempo_factor(s.song, tempo), MGM_OK);
    double got = 0;
    ASSERT_EQ(mgm_get_tempo_factor(s.song, &got), MGM_OK);
    EXPECT_EQ(got, tempo);
    mgm_get_info(s.song, &info);
    EXPECT_NEAR(info.duration_seconds, once / tempo, 0.01) << tempo;
    EXPECT_EQ(FramesToTheEnd(s.song), static_cast<size_t>(std::llround(info.duration_seconds * 48000))) << tempo;
  }
  Song back;
  ASSERT_EQ(mgm_set_tempo_factor(back.song, 3), MGM_OK);
  ASSERT_EQ(mgm_set_tempo_factor(back.song, 1), MGM_OK);
  EXPECT_TRUE(Stereo(back.song) == unity);
}

// The pitch factor multiplies every frequency and leaves the ticks.
TEST(DecodingControls, PitchScalesEveryFrequency) {
  for (double pitch : {2.0, 0.5, 1.25}) {
    Song plain, s;
    ASSERT_EQ(mgm_set_pitch_factor(s.song, pitch), MGM_OK);
    std::vector<int16_t> buffer(2 * 1000);
    size_t compared = 0;
    for (int k = 0; k < 50; ++k) {
      ASSERT_EQ(mgm_render_s16(plain.song, buffer.data(), 1000), 1000u);
      ASSERT_EQ(mgm_render_s16(s.song, buffer.data(), 1000), 1000u);
      mgm_state a, b;
      mgm_get_state(plain.song, &a);
      mgm_get_state(s.song, &b);
      ASSERT_EQ(a.row, b.row);
      for (uint32_t c = 0; c < a.channels; ++c) {
        if (a.channel[c].frequency_hz == 0 || b.channel[c].frequency_hz == 0) continue;
        EXPECT_NEAR(b.channel[c].frequency_hz / a.channel[c].frequency_hz, pitch, 0.001 * pitch) << "channel " << c;
        ++compared;
      }
    }
    EXPECT_GT(compared, 20u);
    mgm_info a{}, b{};
    mgm_get_info(plain.song, &a);
    mgm_get_info(s.song, &b);
    EXPECT_EQ(a.duration_seconds, b.duration_seconds);
  }
}

TEST(DecodingControls, ValuesOutOfRangeAreRefusedAndChangeNothing) {
  Song s;
  ASSERT_EQ(mgm_set_gain_millibel(s.song, -300), MGM_OK);
  for (int32_t mB : {-10001, 2001, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(mgm_set_gain_millibel(s.song, mB), MGM_ERROR_BAD_ARGUMENT) << mB;
    EXPECT_EQ(mgm_last_error(s.song), MGM_ERROR_BAD_ARGUMENT);
  }
  int32_t got = 0;
  EXPECT_EQ(mgm_get_gain_millibel(s.song, &got), MGM_OK);
  EXPECT_EQ(got, -300);
  EXPECT_EQ(mgm_set_gain_millibel(nullptr, 0), MGM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(mgm_get_gain_millibel(nullptr, &got), MGM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(mgm_get_gain_millibel(s.song, nullptr), MGM_ERROR_BAD_ARGUMENT);
  ASSERT_EQ(mgm_set_tempo_factor(s.song, 1.5), MGM_OK);
  ASSERT_EQ(mgm_set_pitch_factor(s.song, 0.75), MGM_OK);
  for (double f : {0.0, -1.0, 0.249, 4.01, std::nan(""), HUGE_VAL}) {
    EXPECT_EQ(mgm_set_tempo_factor(s.song, f), MGM_ERROR_BAD_ARGUMENT) << f;
    EXPECT_EQ(mgm_set_pitch_factor(s.song, f), MGM_ERROR_BAD_ARGUMENT) << f;
  }
  double factor = 0;
  EXPECT_EQ(mgm_get_tempo_factor(s.song, &factor), MGM_OK);
  EXPECT_EQ(factor, 1.5);
  EXPECT_EQ(mgm_get_pitch_factor(s.song, &factor), MGM_OK);
  EXPECT_EQ(factor, 0.75);
  EXPECT_EQ(mgm_set_tempo_factor(nullptr, 1), MGM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(mgm_get_pitch_factor(s.song, nullptr), MGM_ERROR_BAD_ARGUMENT);
  int16_t frame[2];
  EXPECT_EQ(mgm_render_mono_s16(nullptr, frame, 1), 0u);
  EXPECT_EQ(mgm_render_mono_s16(s.song, nullptr, 1), 0u);
  EXPECT_EQ(mgm_last_error(s.song), MGM_ERROR_BAD_ARGUMENT);
}

}  // namespace
