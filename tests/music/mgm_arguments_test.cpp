// Every call on a song refuses bad arguments, changes nothing then, and the
// song's last error explains a short render.
#include <mgm.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/module_builder.h"

namespace {

// Orders 0 and 1: a pattern of 16 rows, then one of 64; a note plays on.
std::vector<uint8_t> TwoPatterns() {
  XmModule m;
  m.orders = {0, 1};
  m.patterns = {XmPattern{.rows = 16}, XmPattern{.rows = 64}};
  m.patterns[0].events = {XmEvent{0, 0, XmCell{49, 1}}};
  XmInstrument lead;
  lead.samples = {Sample8({0, 40, 80, 40, 0, -40, -80, -40}, /*loopType=*/1, 0, 8)};
  m.instruments = {lead};
  return BuildXm(m);
}

struct Song {
  mgm_song* song;
  explicit Song(const std::vector<uint8_t>& image) : song(mgm_open_memory(image.data(), image.size(), nullptr, nullptr)) {
    EXPECT_NE(song, nullptr);
  }
  ~Song() { mgm_close(song); }
  Song(const Song&) = delete;
  Song& operator=(const Song&) = delete;
};

std::vector<int16_t> Render(mgm_song* song, size_t frames) {
  std::vector<int16_t> out(2 * frames);
  out.resize(2 * mgm_render_s16(song, out.data(), frames));
  return out;
}

// A refused seek leaves the song where it was: the same state, the same sound next.
TEST(DecodingArguments, ASeekOutsideTheSongLeavesThePosition) {
  const std::vector<uint8_t> image = TwoPatterns();
  Song refused(image), untouched(image);
  Render(refused.song, 3000);
  Render(untouched.song, 3000);
  struct Seek {
    uint32_t order, row;
    int code;
  };
  const Seek seeks[] = {{0, 16, MGM_ERROR_BAD_ARGUMENT}, {0, 63, MGM_ERROR_BAD_ARGUMENT},
                        {1, 64, MGM_ERROR_BAD_ARGUMENT}, {2, 0, MGM_ERROR_BAD_ARGUMENT},
                        {0, 0xFFFFFFFF, MGM_ERROR_BAD_ARGUMENT}};
  for (const Seek& s : seeks) {
    EXPECT_EQ(mgm_seek_order(refused.song, s.order, s.row), s.code) << s.order << ", " << s.row;
    EXPECT_EQ(mgm_last_error(refused.song), s.code);
  }
  EXPECT_EQ(mgm_seek_seconds(refused.song, -1), MGM_ERROR_BAD_ARGUMENT);
  mgm_state a, b;
  mgm_get_state(refused.song, &a);
  mgm_get_state(untouched.song, &b);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(a.position_seconds, 3000.0 / 48000);
  EXPECT_TRUE(Render(refused.song, 4000) == Render(untouched.song, 4000));

  // The rows that are there.
  EXPECT_EQ(mgm_seek_order(refused.song, 0, 15), MGM_OK);
  EXPECT_EQ(mgm_last_error(refused.song), MGM_OK);
  EXPECT_EQ(mgm_seek_order(refused.song, 1, 63), MGM_OK);
  Render(refused.song, 1);
  mgm_get_state(refused.song, &a);
  EXPECT_EQ(a.order, 1u);
  EXPECT_EQ(a.row, 63u);
  EXPECT_GT(a.position_seconds, 0.0);
}

TEST(DecodingArguments, SettingsRefuseWhatIsOutOfRange) {
  const std::vector<uint8_t> image = TwoPatterns();
  Song s(image);
  EXPECT_EQ(mgm_last_error(s.song), MGM_OK);
  struct Call {
    const char* what;
    int (*call)(mgm_song*);
    int code;
  };
  const Call calls[] = {
      {"repeat -2", [](mgm_song* x) { return mgm_set_repeat(x, -2); }, MGM_ERROR_BAD_ARGUMENT},
      {"repeat -7", [](mgm_song* x) { return mgm_set_repeat(x, -7); }, MGM_ERROR_BAD_ARGUMENT},
      {"repeat -1", [](mgm_song* x) { return mgm_set_repeat(x, -1); }, MGM_OK},
      {"repeat 3", [](mgm_song* x) { return mgm_set_repeat(x, 3); }, MGM_OK},
      {"mute channel 3", [](mgm_song* x) { return mgm_set_channel_mute(x, 3, 1); }, MGM_OK},
      {"mute channel 4", [](mgm_song* x) { return mgm_set_channel_mute(x, 4, 1); }, MGM_ERROR_BAD_ARGUMENT},
      {"mute channel 64", [](mgm_song* x) { return mgm_set_channel_mute(x, 64, 0); }, MGM_ERROR_BAD_ARGUMENT},
  };
  for (const Call& c : calls) {
    EXPECT_EQ(c.call(s.song), c.code) << c.what;
    EXPECT_EQ(mgm_last_error(s.song), c.code) << c.what;
    EXPECT_EQ(c.call(nullptr), MGM_ERROR_BAD_ARGUMENT) << c.what << " on no song";
  }
  // The refused repeat changed nothing: 3 still holds, the song plays on past one pass.
  mgm_info info{};
  mgm_get_info(s.song, &info);
  const size_t pass = static_cast<size_t>(info.duration_seconds * 48000);
  EXPECT_EQ(mgm_set_repeat(s.song, -5), MGM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(Render(s.song, pass + 100).size(), 2 * (pass + 100));
}

// A render that gives fewer frames says why: a null buffer, or the end.
TEST(DecodingArguments, TheLastErrorExplainsAShortRender) {
  const std::vector<uint8_t> image = TwoPatterns();
  Song s(image);
  int16_t frames[2 * 64];
  float floats[2 * 64];
  EXPECT_EQ(mgm_render_s16(s.song, nullptr, 64), 0u);
  EXPECT_EQ(mgm_last_error(s.song), MGM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(mgm_render_f32(s.song, floats, 64), 64u);
  EXPECT_EQ(mgm_last_error(s.song), MGM_OK);
  EXPECT_EQ(mgm_render_f32(s.song, nullptr, 64), 0u);
  EXPECT_EQ(mgm_last_error(s.song), MGM_ERROR_BAD_ARGUMENT);
  // Nothing was lost: the next frames follow the first 64.
  mgm_state state;
  mgm_get_state(s.song, &state);
  EXPECT_EQ(state.position_seconds, 64.0 / 48000);
  while (mgm_render_s16(s.song, frames, 64) == 64) {
  }
  EXPECT_EQ(mgm_last_error(s.song), MGM_OK);
  EXPECT_EQ(mgm_render_s16(s.song, frames, 64), 0u);
  EXPECT_EQ(mgm_last_error(s.song), MGM_OK);
  EXPECT_EQ(mgm_last_error(nullptr), MGM_ERROR_BAD_ARGUMENT);
}

TEST(DecodingArguments, EveryCodeHasItsName) {
  const int codes[] = {MGM_OK, MGM_ERROR_NOT_MODULE, MGM_ERROR_TRUNCATED, MGM_ERROR_BEYOND_LIMITS,
                       MGM_ERROR_OUT_OF_MEMORY, MGM_ERROR_CANNOT_READ, MGM_ERROR_BAD_ARGUMENT};
  std::vector<std::string> names;
  for (int code : codes) {
    ASSERT_NE(mgm_error_text(code), nullptr);
    names.emplace_back(mgm_error_text(code));
    EXPECT_NE(names.back(), mgm_error_text(-1)) << code;
  }
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i], names[j]);
  EXPECT_STREQ(mgm_error_text(MGM_OK), "no error");
  EXPECT_STREQ(mgm_error_text(1000), "unknown error");
}

}  // namespace
