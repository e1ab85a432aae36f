// IT's rules on built songs: new-note actions and the voices they leave in
// the background, the voice limit and which voice yields, the duplicate
// check, past-note actions, envelopes with their sustain loops and the
// fade-out, and that seeking and muting carry the IT state.
#include <mgm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "music/mix/mix_kernels.h"
#include "music/song_render.h"
#include "tests/music/it_fixture.h"

namespace {

constexpr uint8_t kS = 19;  // Sxy

struct Opened {
  std::vector<uint8_t> image;
  mgm_song* song = nullptr;
  explicit Opened(const ItTestModule& m) : image(BuildIt(m)) {
    mgm_error error{};
    song = mgm_open_memory(image.data(), image.size(), nullptr, &error);
    EXPECT_NE(song, nullptr) << error.message;
  }
  ~Opened() { mgm_close(song); }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  // Renders `rows` more rows at speed 6, tempo 125 (6 ticks of 960 frames),
  // stopping short of the next row's start by more than the 1024 frames a
  // block mixes ahead.
  void RenderRows(uint32_t rows) {
    rowsDone += rows;
    const uint64_t target = uint64_t{rowsDone} * 5760 - 1100;
    std::vector<int16_t> frames(2 * 1024);
    while (framesDone < target) {
      const uint64_t n = target - framesDone < 1024 ? target - framesDone : 1024;
      framesDone += mgm_render_s16(song, frames.data(), n);
    }
  }
  uint32_t rowsDone = 0;
  uint64_t framesDone = 0;
  mgm_state State() const {
    mgm_state state{};
    mgm_get_state(song, &state);
    return state;
  }
};

ItTestModule InstrumentModule(uint8_t nna, uint8_t dct, uint8_t dca, std::vector<ItTestCell> cells) {
  ItTestModule m = OneSampleModule(std::move(cells), 64);
  ItTestInstrument in;
  in.nna = nna;
  in.dct = dct;
  in.dca = dca;
  in.fadeout = 64;
  m.instruments.push_back(in);
  return m;
}

TEST(ItRules, NewNoteActionsLeaveNotesSounding) {
  struct Case {
    uint8_t nna;
    uint32_t voicesAfterSecondNote;
  } cases[] = {{0, 1}, {1, 2}, {2, 2}, {3, 2}};
  for (const Case& c : cases) {
    Opened song(InstrumentModule(c.nna, 0, 0, {{0, 0, 60, 1}, {1, 0, 64, 1}}));
    song.RenderRows(1);
    EXPECT_EQ(song.State().voices, 1u) << int(c.nna);
    song.RenderRows(1);
    const mgm_state state = song.State();
    EXPECT_EQ(state.voices, c.voicesAfterSecondNote) << int(c.nna);
    EXPECT_EQ(state.channels, 1u);
    EXPECT_EQ(state.channel[0].note, 65u) << int(c.nna);
  }
  // A fading background note is gone once its fade-out has run (1024 / 64 ticks).
  Opened fading(InstrumentModule(3, 0, 0, {{0, 0, 60, 1}, {1, 0, 64, 1}}));
  fading.RenderRows(5);
  EXPECT_EQ(fading.State().voices, 1u);
  // A released one goes on: the sample loops and no envelope ends it... it fades too.
  Opened continued(InstrumentModule(1, 0, 0, {{0, 0, 60, 1}, {1, 0, 64, 1}}));
  continued.RenderRows(8);
  EXPECT_EQ(continued.State().voices, 2u);
}

TEST(ItRules, DuplicateChecksActOnTheChannelsBackgroundNotes) {
  struct Case {
    const char* name;
    uint8_t dct, dca;
    int secondNote;
    uint32_t voices;
  } cases[] = {
      {"note check, same note: cut", 1, 0, 60, 1},
      {"note check, other note", 1, 0, 64, 2},
      {"sample check: cut", 2, 0, 64, 1},
      {"instrument check: fade", 3, 2, 64, 1},  // after the fade has run
      {"note check off: continue", 0, 0, 60, 2},
  };
  for (const Case& c : cases) {
    Opened song(InstrumentModule(1, c.dct, c.dca, {{0, 0, 60, 1}, {1, 0, c.secondNote, 1}}));
    song.RenderRows(6);
    EXPECT_EQ(song.State().voices, c.voices) << c.name;
  }
}

TEST(ItRules, PastNoteActions) {
  // Three notes left sounding, then S70 cuts the channel's background notes.
  Opened song(InstrumentModule(1, 0, 0,
                               {{0, 0, 60, 1}, {1, 0, 62, 1}, {2, 0, 64, 1}, {3, 0, -1, 0, -1, kS, 0x70}}));
  song.RenderRows(3);
  EXPECT_EQ(song.State().voices, 3u);
  song.RenderRows(2);
  EXPECT_EQ(song.State().voices, 1u);
  // S73 ... S76 set the sounding note's action: S73 has the row-1 note cut
  // by the next where the instrument's would leave it sounding.
  Opened overridden(InstrumentModule(1, 0, 0, {{0, 0, 60, 1}, {1, 0, 64, 1, -1, kS, 0x73}, {2, 0, 67, 1}}));
  overridden.RenderRows(4);
  EXPECT_EQ(overridden.State().voices, 2u);
}

// More notes than voices: the limit holds and each channel's new note
// still sounds; the background voices heard least yield.
TEST(ItRules, TheVoiceLimitHoldsAndTheQuietestYields) {
  std::vector<ItTestCell> cells;
  for (uint16_t row = 0; row < 48; ++row)
    for (uint8_t c = 0; c < 8; ++c) cells.push_back({row, c, 48 + (row % 24), 1, row < 2 ? 10 : 64});
  Opened song(InstrumentModule(1, 0, 0, cells));
  song.RenderRows(40);
  const mgm_state state = song.State();
  EXPECT_EQ(state.voices, uint32_t(mgm::kItVoiceLimit));
  for (uint32_t c = 0; c < 8; ++c) EXPECT_EQ(state.channel[c].note, 1u + 48 + (39 % 24)) << c;

  LoadedIt loaded(InstrumentModule(1, 0, 0, cells));
  ASSERT_TRUE(loaded.loaded);
  static int32_t mix[2 * 1024];
  for (int i = 0; i < 40 * 6; ++i) mgm::MixSongFrames(*loaded.song, mix, 960, 0, nullptr);
  // The quiet notes of the first two rows were the first to yield.
  for (int32_t i = 0; i < mgm::kItVoiceLimit; ++i) {
    if (loaded.song->voices[i].sample == nullptr) continue;
    EXPECT_GT(loaded.state().voice[i].noteVolume, 10) << i;
  }
}

// A channel whose short one-shot has run out holds no voice: the next
// note elsewhere takes that voice, and the channel's own next note must not
// cut it (a fault pingus' rough_journey.it showed: the bass vanished).
TEST(ItRules, AVoiceWhoseSampleRanOutBelongsToNoChannel) {
  ItTestModule m = InstrumentModule(0, 0, 0, {{0, 1, 60, 2}, {2, 0, 48, 1}, {3, 1, 60, 2}});
  ItTestSample blip;
  blip.left = ItSquare(64, 16, 16000);
  m.samples.push_back(blip);
  ItTestInstrument blipInstrument;
  blipInstrument.sample = 2;
  m.instruments.push_back(blipInstrument);
  Opened song(m);
  song.RenderRows(4);
  const mgm_state state = song.State();
  EXPECT_EQ(state.channel[0].note, 49u);
  EXPECT_GT(state.channel[0].level, 0u);
}

TEST(ItRules, EnvelopeSustainHoldsUntilTheNoteOff) {
  ItTestModule m = InstrumentModule(0, 0, 0, {{0, 0, 60, 1}, {4, 0, 255}});
  ItTestInstrument& in = m.instruments[0];
  in.volume.flags = 1 | 4;
  in.volume.points = {{0, 64}, {2, 32}, {6, 32}, {10, 0}};
  in.volume.sustainStart = in.volume.sustainEnd = 1;
  LoadedIt loaded(m);
  ASSERT_TRUE(loaded.loaded);
  static int32_t mix[2 * 1024];
  std::vector<int32_t> volumes;
  for (int tick = 0; tick < 48; ++tick) {
    mgm::MixSongFrames(*loaded.song, mix, 960, 0, nullptr);
    const mgm::Voice& v = loaded.song->voices[0];
    volumes.push_back(v.sample != nullptr && !loaded.state().voice[0].dying ? v.volume : -1);
  }
  // Full, then the sustain point's half for the whole held note (4 rows), then
  // down to 0 over the last points after the release; then the voice is cut.
  const int32_t full = volumes[0];
  EXPECT_GT(full, 10);
  for (int tick = 2; tick < 24; ++tick) EXPECT_NEAR(volumes[size_t(tick)], full / 2, 1) << tick;
  EXPECT_LT(volumes[31], full / 2);
  EXPECT_EQ(volumes[40], -1);
}

// The fade-out after a note off without an envelope: 1024 / fadeout ticks.
TEST(ItRules, NoteOffFadesOutWithoutAnEnvelope) {
  ItTestModule m = InstrumentModule(0, 0, 0, {{0, 0, 60, 1}, {1, 0, 255}});
  m.instruments[0].fadeout = 128;
  LoadedIt loaded(m);
  ASSERT_TRUE(loaded.loaded);
  static int32_t mix[2 * 1024];
  for (int tick = 0; tick < 6; ++tick) mgm::MixSongFrames(*loaded.song, mix, 960, 0, nullptr);
  EXPECT_EQ(loaded.state().voice[0].fadeout, 1024);
  mgm::MixSongFrames(*loaded.song, mix, 960, 0, nullptr);
  EXPECT_EQ(loaded.state().voice[0].fadeout, 1024 - 128);
  for (int tick = 0; tick < 8; ++tick) mgm::MixSongFrames(*loaded.song, mix, 960, 0, nullptr);
  EXPECT_TRUE(loaded.state().voice[0].dying || loaded.song->voices[0].sample == nullptr);
}

// Seeking goes back through the saved IT state: a render from a seek is bit
// for bit the render from the start, background voices and all; a muted
// channel's background notes are muted with it.
TEST(ItRules, SeekingAndMutingCarryTheItState) {
  std::vector<ItTestCell> cells;
  for (uint16_t row = 0; row < 64; row += 2) cells.push_back({row, uint8_t(row % 4 / 2), 48 + row % 12, 1});
  ItTestModule m = InstrumentModule(3, 0, 0, cells);
  m.instruments[0].randomVolume = 40;
  m.instruments[0].randomPan = 20;
  Opened whole(m), sought(m);
  std::vector<int16_t> a(2 * 48000 * 4), b(2 * 48000 * 2);
  mgm_render_s16(whole.song, a.data(), 48000 * 4);
  mgm_render_s16(sought.song, b.data(), 48000 * 2);
  ASSERT_EQ(mgm_seek_seconds(sought.song, 2.0), MGM_OK);
  mgm_render_s16(sought.song, b.data(), 48000 * 2);
  EXPECT_TRUE(std::equal(b.begin(), b.end(), a.begin() + 2 * 48000 * 2));

  Opened muted(m);
  mgm_set_channel_mute(muted.song, 0, 1);
  mgm_set_channel_mute(muted.song, 1, 1);
  mgm_render_s16(muted.song, b.data(), 48000 * 2);
  for (int16_t v : b) ASSERT_EQ(v, 0);
  EXPECT_GT(muted.State().voices, 1u);

  // A channel's volume scales its background notes too (at 0: silence but
  // for the ramps' residue); and a seek under the render controls is the
  // render under them.
  Opened quiet(m);
  ASSERT_EQ(mgm_set_channel_volume(quiet.song, 0, 0), MGM_OK);
  ASSERT_EQ(mgm_set_channel_volume(quiet.song, 1, 0), MGM_OK);
  mgm_render_s16(quiet.song, b.data(), 48000 * 2);
  for (size_t i = 2 * 1024; i < b.size(); ++i) ASSERT_LE(std::abs(b[i]), 2) << i;
  EXPECT_GT(quiet.State().voices, 1u);
  Opened controlledWhole(m), controlledSought(m);
  for (mgm_song* s : {controlledWhole.song, controlledSought.song}) {
    ASSERT_EQ(mgm_set_interpolation(s, MGM_INTERPOLATION_SINC), MGM_OK);
    ASSERT_EQ(mgm_set_channel_volume(s, 1, 24), MGM_OK);
  }
  mgm_render_s16(controlledWhole.song, a.data(), 48000 * 4);
  ASSERT_EQ(mgm_seek_seconds(controlledSought.song, 2.0), MGM_OK);
  mgm_render_s16(controlledSought.song, b.data(), 48000 * 2);
  EXPECT_TRUE(std::equal(b.begin(), b.end(), a.begin() + 2 * 48000 * 2));
}

}  // namespace

namespace {

// A filtered note swept by Zxx and by the filter envelope, beside an
// unfiltered one.
ItTestModule FilteredModule() {
  ItTestModule m = InstrumentModule(1, 0, 0, {});
  m.samples[0].left = ItSquare(1024, 8, 20000);
  m.instruments[0].filterCutoff = 0x80 | 40;
  m.instruments[0].filterResonance = 0x80 | 100;
  ItTestInstrument swept = m.instruments[0];
  swept.pitch.flags = 1 | 0x80;
  swept.pitch.points = {{0, 32}, {30, -32}};
  m.instruments.push_back(swept);
  ItTestInstrument open;
  m.instruments.push_back(open);
  m.patterns[0].cells = {{0, 0, 60, 1}, {0, 1, 55, 2}, {0, 2, 48, 3}, {4, 0, -1, 0, -1, 26, 0x70},
                         {6, 0, -1, 0, -1, 26, 0x8F}, {8, 0, 64, 1}, {10, 1, 67, 2}};
  return m;
}

std::vector<int32_t> MixWith(mgm::MixKernels kernels) {
  LoadedIt loaded(FilteredModule());
  EXPECT_TRUE(loaded.loaded);
  EXPECT_TRUE(mgm::SetMixKernels(kernels));
  std::vector<int32_t> all;
  int32_t mix[2 * 960];
  for (int tick = 0; tick < 96; ++tick) {
    std::fill(std::begin(mix), std::end(mix), 0);
    mgm::MixSongFrames(*loaded.song, mix, 960, 0, nullptr);
    all.insert(all.end(), std::begin(mix), std::end(mix));
  }
  return all;
}

}  // namespace

// The filter computes the same bytes on every kernel, filtered voices and
// unfiltered ones together; and it is heard (the filtered voice is not the
// open one).
TEST(ItRules, FilteredVoicesAreTheSameOnEveryKernel) {
  const mgm::MixKernels before = mgm::ActiveMixKernels();
  const std::vector<int32_t> scalar = MixWith(mgm::MixKernels::kScalar);
  for (mgm::MixKernels kernels : {mgm::MixKernels::kSse2, mgm::MixKernels::kAvx2}) {
    if (!mgm::MixKernelsAvailable(kernels)) continue;
    EXPECT_EQ(MixWith(kernels), scalar) << mgm::MixKernelsName(kernels);
  }
  mgm::SetMixKernels(before);

  LoadedIt loaded(FilteredModule());
  ASSERT_TRUE(loaded.loaded);
  static int32_t mix[2 * 1024];
  mgm::MixSongFrames(*loaded.song, mix, 960, 0, nullptr);
  int filtered = 0, open = 0;
  for (int32_t i = 0; i < mgm::kItVoiceLimit; ++i) {
    if (loaded.song->voices[i].sample == nullptr) continue;
    (loaded.song->voices[i].filter != nullptr ? filtered : open) += 1;
  }
  EXPECT_EQ(filtered, 2);
  EXPECT_EQ(open, 1);
}

// Seeking runs the filters' history as mixing does: bit for bit.
TEST(ItRules, SeekingThroughFilteredVoicesIsExact) {
  Opened whole(FilteredModule()), sought(FilteredModule());
  std::vector<int16_t> a(2 * 48000 * 2), b(2 * 48000);
  mgm_render_s16(whole.song, a.data(), 48000 * 2);
  ASSERT_EQ(mgm_seek_seconds(sought.song, 1.0), MGM_OK);
  mgm_render_s16(sought.song, b.data(), 48000);
  EXPECT_TRUE(std::equal(b.begin(), b.end(), a.begin() + 2 * 48000));
  // The filters hear the interpolation kind, seeking too.
  for (int kind : {MGM_INTERPOLATION_NEAREST, MGM_INTERPOLATION_CUBIC, MGM_INTERPOLATION_SINC}) {
    Opened kindWhole(FilteredModule()), kindSought(FilteredModule());
    ASSERT_EQ(mgm_set_interpolation(kindWhole.song, kind), MGM_OK);
    ASSERT_EQ(mgm_set_interpolation(kindSought.song, kind), MGM_OK);
    std::vector<int16_t> c(2 * 48000 * 2), d(2 * 48000);
    mgm_render_s16(kindWhole.song, c.data(), 48000 * 2);
    EXPECT_FALSE(c == a) << kind;
    ASSERT_EQ(mgm_seek_seconds(kindSought.song, 1.0), MGM_OK);
    mgm_render_s16(kindSought.song, d.data(), 48000);
    EXPECT_TRUE(std::equal(d.begin(), d.end(), c.begin() + 2 * 48000)) << kind;
  }
}
