// The render controls: gain and mono output against the default render of
// the same song, the interpolation kinds and channel volumes, refusals, and
// the defaults leaving the bytes as they are.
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

// Every kind sounds like linear (its level within a decibel) without being
// it; set back to linear, the bytes are the default's again; a seek lands
// on the bytes the kind renders from the start.
TEST(DecodingControls, InterpolationKindsRenderAndSeekBitExact) {
  Song plain;
  const std::vector<int16_t> linear = Stereo(plain.song);
  const auto rms = [](const std::vector<int16_t>& x) {
    double sum = 0;
    for (int16_t v : x) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / x.size());
  };
  for (int kind : {MGM_INTERPOLATION_NEAREST, MGM_INTERPOLATION_CUBIC, MGM_INTERPOLATION_SINC}) {
    Song s;
    EXPECT_EQ(mgm_get_interpolation(s.song), MGM_INTERPOLATION_LINEAR);
    ASSERT_EQ(mgm_set_interpolation(s.song, kind), MGM_OK);
    EXPECT_EQ(mgm_get_interpolation(s.song), kind);
    const std::vector<int16_t> rendered = Stereo(s.song, 999);
    EXPECT_FALSE(rendered == linear) << kind;
    EXPECT_NEAR(20 * std::log10(rms(rendered) / rms(linear)), 0.0, 1.0) << kind;
    // Seeking renders the way there under the kind set now.
    Song sought;
    ASSERT_EQ(mgm_set_interpolation(sought.song, kind), MGM_OK);
    ASSERT_EQ(mgm_seek_seconds(sought.song, 3.0), MGM_OK);
    const std::vector<int16_t> after = RenderSome<int16_t>(sought.song, 2 * 48000, 1000, 2, mgm_render_s16);
    EXPECT_TRUE(std::equal(after.begin(), after.end(), rendered.begin() + 2 * 3 * 48000)) << kind;
  }
  Song back;
  ASSERT_EQ(mgm_set_interpolation(back.song, MGM_INTERPOLATION_SINC), MGM_OK);
  ASSERT_EQ(mgm_set_channel_volume(back.song, 1, 10), MGM_OK);
  ASSERT_EQ(mgm_set_interpolation(back.song, MGM_INTERPOLATION_LINEAR), MGM_OK);
  ASSERT_EQ(mgm_set_channel_volume(back.song, 1, 64), MGM_OK);
  EXPECT_TRUE(Stereo(back.song) == linear);
}

// A channel's volume scales its voices: every channel at 32 halves the
// sound (after the first block, which ramps there), at 0 silences it but
// for the ramps' residue, and one channel at 0 sounds as that channel
// muted; a seek keeps the volumes and lands on the same bytes.
TEST(DecodingControls, ChannelVolumeScalesItsVoices) {
  Song plain;
  const std::vector<int16_t> full = Stereo(plain.song);
  mgm_info info{};
  ASSERT_EQ(mgm_get_info(plain.song, &info), MGM_OK);
  Song half, silent, oneOff, oneMuted;
  for (uint32_t c = 0; c < info.channels; ++c) {
    ASSERT_EQ(mgm_set_channel_volume(half.song, c, 32), MGM_OK);
    ASSERT_EQ(mgm_set_channel_volume(silent.song, c, 0), MGM_OK);
    uint32_t got = 99;
    ASSERT_EQ(mgm_get_channel_volume(half.song, c, &got), MGM_OK);
    EXPECT_EQ(got, 32u);
  }
  ASSERT_EQ(mgm_set_channel_volume(oneOff.song, 0, 0), MGM_OK);
  ASSERT_EQ(mgm_set_channel_mute(oneMuted.song, 0, 1), MGM_OK);
  const std::vector<int16_t> halved = Stereo(half.song), quiet = Stereo(silent.song);
  const std::vector<int16_t> off = Stereo(oneOff.song), muted = Stereo(oneMuted.song);
  // Each voice's target (0 ... 127) halves, rounded: over the song the
  // level falls by 6 dB.
  double fullEnergy = 0, halvedEnergy = 0;
  size_t quietOff = 0, offOff = 0;
  for (size_t i = 2 * 1024; i < full.size(); ++i) {
    fullEnergy += static_cast<double>(full[i]) * full[i];
    halvedEnergy += static_cast<double>(halved[i]) * halved[i];
    if (std::abs(quiet[i]) > 2) ++quietOff;
    if (std::abs(off[i] - muted[i]) > 2) ++offOff;
  }
  EXPECT_NEAR(10 * std::log10(halvedEnergy / fullEnergy), -6.02, 0.2);
  EXPECT_GT(fullEnergy, 1e6 * full.size());
  EXPECT_EQ(quietOff, 0u);
  EXPECT_EQ(offOff, 0u);
  Song sought;
  ASSERT_EQ(mgm_set_channel_volume(sought.song, 2, 20), MGM_OK);
  ASSERT_EQ(mgm_set_interpolation(sought.song, MGM_INTERPOLATION_CUBIC), MGM_OK);
  Song straight;
  ASSERT_EQ(mgm_set_channel_volume(straight.song, 2, 20), MGM_OK);
  ASSERT_EQ(mgm_set_interpolation(straight.song, MGM_INTERPOLATION_CUBIC), MGM_OK);
  const std::vector<int16_t> whole = Stereo(straight.song);
  ASSERT_EQ(mgm_seek_seconds(sought.song, 2.5), MGM_OK);
  const std::vector<int16_t> after = RenderSome<int16_t>(sought.song, 2 * 48000, 500, 2, mgm_render_s16);
  EXPECT_TRUE(std::equal(after.begin(), after.end(), whole.begin() + 2 * 120000));
}

// A control set after seeks have run through the song: a seek ahead then
// lands where rendering on from there under it does (what the earlier
// seeks kept on their way was rendered under other controls); a seek back,
// where the render from the start under it does. In heroes01 a ramp of
// channel 7 is under way where such a kept state would be picked up.
TEST(DecodingControls, SeeksAfterAChangeLandOnTheRenderUnderIt) {
  struct Change {
    const char* what;
    int (*apply)(mgm_song*);
  };
  const Change changes[] = {
      {"channel volume", [](mgm_song* s) { return mgm_set_channel_volume(s, 6, 13); }},
      {"interpolation", [](mgm_song* s) { return mgm_set_interpolation(s, MGM_INTERPOLATION_SINC); }},
      {"tempo", [](mgm_song* s) { return mgm_set_tempo_factor(s, 1.5); }},
  };
  const char* const kModule = "heroes-sound-tracks__heroes01.xm";
  for (const Change& c : changes) {
    Song seeker(kModule), onward(kModule), back(kModule), fresh(kModule);
    ASSERT_EQ(mgm_seek_seconds(seeker.song, 160.0), MGM_OK);
    ASSERT_EQ(mgm_seek_seconds(seeker.song, 0.5), MGM_OK);
    RenderSome<int16_t>(onward.song, 24000, 1000, 2, mgm_render_s16);
    ASSERT_EQ(c.apply(seeker.song), MGM_OK);
    ASSERT_EQ(c.apply(onward.song), MGM_OK);
    ASSERT_EQ(mgm_seek_seconds(seeker.song, 20.5), MGM_OK);
    RenderSome<int16_t>(onward.song, 20 * 48000, 1000, 2, mgm_render_s16);
    const std::vector<int16_t> a = RenderSome<int16_t>(seeker.song, 48000, 1000, 2, mgm_render_s16);
    EXPECT_TRUE(a == RenderSome<int16_t>(onward.song, 48000, 1000, 2, mgm_render_s16)) << c.what;
    // Back: from the start, under the control.
    ASSERT_EQ(mgm_seek_seconds(back.song, 160.0), MGM_OK);
    ASSERT_EQ(c.apply(back.song), MGM_OK);
    ASSERT_EQ(c.apply(fresh.song), MGM_OK);
    ASSERT_EQ(mgm_seek_seconds(back.song, 20.5), MGM_OK);
    ASSERT_EQ(mgm_seek_seconds(fresh.song, 20.5), MGM_OK);
    EXPECT_TRUE(RenderSome<int16_t>(back.song, 48000, 1000, 2, mgm_render_s16) ==
                RenderSome<int16_t>(fresh.song, 48000, 1000, 2, mgm_render_s16))
        << c.what << ", back";
  }
}

TEST(DecodingControls, InterpolationAndChannelVolumeRefusals) {
  Song s;
  mgm_info info{};
  ASSERT_EQ(mgm_get_info(s.song, &info), MGM_OK);
  ASSERT_EQ(mgm_set_interpolation(s.song, MGM_INTERPOLATION_CUBIC), MGM_OK);
  for (int kind : {0, 3, 5, 16, -1, int{MGM_ERROR_BAD_ARGUMENT}, INT32_MAX}) {
    EXPECT_EQ(mgm_set_interpolation(s.song, kind), MGM_ERROR_BAD_ARGUMENT) << kind;
    EXPECT_EQ(mgm_last_error(s.song), MGM_ERROR_BAD_ARGUMENT);
  }
  EXPECT_EQ(mgm_get_interpolation(s.song), MGM_INTERPOLATION_CUBIC);
  EXPECT_EQ(mgm_set_interpolation(nullptr, MGM_INTERPOLATION_SINC), MGM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(mgm_get_interpolation(nullptr), MGM_ERROR_BAD_ARGUMENT);

  ASSERT_EQ(mgm_set_channel_volume(s.song, 0, 40), MGM_OK);
  EXPECT_EQ(mgm_last_error(s.song), MGM_OK);
  struct Refused {
    uint32_t channel, volume;
  };
  for (Refused r : {Refused{0, 65}, Refused{0, UINT32_MAX}, Refused{info.channels, 10}, Refused{64, 10},
                    Refused{UINT32_MAX, 0}}) {
    EXPECT_EQ(mgm_set_channel_volume(s.song, r.channel, r.volume), MGM_ERROR_BAD_ARGUMENT)
        << r.channel << " " << r.volume;
    EXPECT_EQ(mgm_last_error(s.song), MGM_ERROR_BAD_ARGUMENT);
  }
  uint32_t volume = 0;
  EXPECT_EQ(mgm_get_channel_volume(s.song, 0, &volume), MGM_OK);
  EXPECT_EQ(volume, 40u);
  EXPECT_EQ(mgm_get_channel_volume(s.song, 1, &volume), MGM_OK);
  EXPECT_EQ(volume, 64u);
  EXPECT_EQ(mgm_get_channel_volume(s.song, info.channels, &volume), MGM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(mgm_get_channel_volume(s.song, 0, nullptr), MGM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(mgm_get_channel_volume(nullptr, 0, &volume), MGM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(mgm_set_channel_volume(nullptr, 0, 0), MGM_ERROR_BAD_ARGUMENT);

  int percent = -1;
  EXPECT_EQ(mgm_get_stereo_separation_percent(s.song, &percent), MGM_OK);
  EXPECT_EQ(percent, 100);
  ASSERT_EQ(mgm_set_stereo_separation_percent(s.song, 150), MGM_OK);
  EXPECT_EQ(mgm_set_stereo_separation_percent(s.song, 201), MGM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(mgm_get_stereo_separation_percent(s.song, &percent), MGM_OK);
  EXPECT_EQ(percent, 150);
  EXPECT_EQ(mgm_get_stereo_separation_percent(nullptr, &percent), MGM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(mgm_get_stereo_separation_percent(s.song, nullptr), MGM_ERROR_BAD_ARGUMENT);
}

}  // namespace
