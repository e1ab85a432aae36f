// mgm_get_state describes the last frame handed out: the same whatever the
// caller's chunk size, with ticks starting exactly where the sound's do.
#include <mgm.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string ModulePath(const char* file) {
  return std::string(MG_SOURCE_DIR "/../shared/testdata/modules/") + file;
}

struct Song {
  mgm_song* song = nullptr;
  Song(const char* file, uint32_t rate) {
    mgm_options options{rate, 0};
    song = mgm_open_file(ModulePath(file).c_str(), &options, nullptr);
    EXPECT_NE(song, nullptr) << file;
  }
  ~Song() { mgm_close(song); }
  Song(const Song&) = delete;
  Song& operator=(const Song&) = delete;
};

mgm_state StateOf(const mgm_song* song) {
  mgm_state state;
  EXPECT_EQ(mgm_get_state(song, &state), MGM_OK);
  return state;
}

bool SameState(const mgm_state& a, const mgm_state& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Case {
  const char* file;
  uint32_t rate;
};
const Case kCases[] = {{"vodovod__walk.xm", 48000},
                       {"vodovod__walk.xm", 8000},
                       {"ballz-data__finalman-quickie.xm", 48000},
                       {"ballz-data__finalman-quickie.xm", 8000}};

class DecodingState : public ::testing::TestWithParam<Case> {};

// Frame by frame: a tick lasts its bpm's length, a row starts on tick 0;
// and 480-frame calls read the state the single frames read there.
TEST_P(DecodingState, DescribesTheLastFrameHandedOut) {
  const Case c = GetParam();
  Song single(c.file, c.rate), chunked(c.file, c.rate);
  const size_t frames = 6 * size_t{c.rate};
  std::vector<mgm_state> at(frames);
  int16_t frame[2];
  for (size_t i = 0; i < frames; ++i) {
    ASSERT_EQ(mgm_render_s16(single.song, frame, 1), 1u);
    at[i] = StateOf(single.song);
  }
  EXPECT_EQ(at[0].order, 0u);
  EXPECT_EQ(at[0].row, 0u);
  EXPECT_EQ(at[0].tick, 0u);
  size_t tickStart = 0, ticks = 0;
  for (size_t i = 1; i < frames; ++i) {
    const mgm_state &was = at[i - 1], &now = at[i];
    if (now.tick == was.tick && now.row == was.row && now.order == was.order) continue;
    ++ticks;
    if (now.row != was.row || now.order != was.order) {
      EXPECT_EQ(now.tick, 0u) << "frame " << i;
    } else {
      EXPECT_EQ(now.tick, was.tick + 1) << "frame " << i;
    }
    // 120000 / bpm frames at 48000 Hz, scaled to the rate with the rest carried.
    const double length = 120000.0 / was.bpm * c.rate / 48000;
    EXPECT_GE(static_cast<double>(i - tickStart), std::floor(length)) << "frame " << i;
    EXPECT_LE(static_cast<double>(i - tickStart), std::ceil(length)) << "frame " << i;
    tickStart = i;
  }
  EXPECT_GT(ticks, 20u);

  std::vector<int16_t> buffer(2 * 480);
  for (size_t done = 0; done + 480 <= frames; done += 480) {
    ASSERT_EQ(mgm_render_s16(chunked.song, buffer.data(), 480), 480u);
    ASSERT_TRUE(SameState(StateOf(chunked.song), at[done + 479])) << "after frame " << done + 479;
  }
}

// Just sought, the state is that of the frame the seek lands on: its tick
// as the render from the start has it there; one frame on, the very state.
TEST_P(DecodingState, ASeekReadsAsTheRenderFromTheStart) {
  const Case c = GetParam();
  Song played(c.file, c.rate), sought(c.file, c.rate);
  std::vector<int16_t> buffer(2 * 777);
  for (int k = 0; k < 9; ++k) ASSERT_EQ(mgm_render_s16(played.song, buffer.data(), 777), 777u);
  ASSERT_EQ(mgm_seek_seconds(sought.song, (9.0 * 777 + 0.5) / c.rate), MGM_OK);
  const mgm_state landed = StateOf(sought.song);
  ASSERT_EQ(mgm_render_s16(played.song, buffer.data(), 1), 1u);
  ASSERT_EQ(mgm_render_s16(sought.song, buffer.data(), 1), 1u);
  const mgm_state next = StateOf(played.song);
  EXPECT_EQ(landed.order, next.order);
  EXPECT_EQ(landed.row, next.row);
  EXPECT_EQ(landed.tick, next.tick);
  EXPECT_TRUE(SameState(next, StateOf(sought.song)));
}

// Each channel names the sample it plays, where in it, how fast, and each
// side's level.
TEST_P(DecodingState, ChannelsTellTheirSampleFrequencyAndSides) {
  const Case c = GetParam();
  Song s(c.file, c.rate);
  std::vector<int16_t> buffer(2 * 1000);
  uint32_t playing = 0;
  for (int k = 0; k < 40; ++k) {
    ASSERT_EQ(mgm_render_s16(s.song, buffer.data(), 1000), 1000u);
    const mgm_state state = StateOf(s.song);
    for (uint32_t ch = 0; ch < state.channels; ++ch) {
      const mgm_channel_state& cs = state.channel[ch];
      EXPECT_LE(cs.level, cs.level_left + cs.level_right);
      EXPECT_GE(cs.level + 1, cs.level_left + cs.level_right > 32767 ? 32767 : cs.level_left + cs.level_right);
      if (cs.sample == 0) {
        EXPECT_EQ(cs.frequency_hz, 0.0);
        continue;
      }
      ++playing;
      mgm_sample sample{};
      ASSERT_EQ(mgm_get_sample(s.song, cs.instrument - 1, cs.sample - 1, &sample), MGM_OK);
      EXPECT_LT(cs.sample_position, sample.length) << "channel " << ch;
      EXPECT_GT(cs.frequency_hz, 20.0);
      EXPECT_LT(cs.frequency_hz, 400000.0);
    }
  }
  EXPECT_GT(playing, 10u);
}

INSTANTIATE_TEST_SUITE_P(Modules, DecodingState, ::testing::ValuesIn(kCases));

}  // namespace
