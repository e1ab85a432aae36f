// The sequencer on songs that went through the loader: module images from
// the test builder and the real modules of the shared test data.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "music/mix/mixer.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "tests/support/loaded_song.h"
#include "tests/support/module_builder.h"

namespace {

using namespace mgm;

class LoadedSong : public ::testing::Test {
 protected:
  bool Load(const std::vector<uint8_t>& image) {
    image_ = image;
    return module_.Load(image_) != 0;
  }

  bool LoadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return Load(bytes);
  }

  Song& song() { return module_.song; }

  LoadedModule module_;
  std::vector<uint8_t> image_;
};

XmModule SimpleModule(uint16_t flags) {
  XmModule m;
  m.channels = 2;
  m.flags = flags;
  m.tempo = 3;
  m.orders = {0};
  m.patterns = {XmPattern{.rows = 4,
                          .events = {{0, 0, {49, 1, 0, 0, 0}}, {0, 1, {61, 1, 0x30, 0, 0}}, {2, 0, {97, 0, 0, 0, 0}}}}};
  XmInstrument lead;
  std::vector<int32_t> wave;
  for (int i = 0; i < 64; ++i) wave.push_back(i < 32 ? 60 : -60);
  lead.samples = {Sample8(wave, 1, 0, 64)};
  lead.vol = {.points = {{0, 64}, {10, 32}, {20, 0}}, .type = 1};
  lead.fadeout = 0x400;
  m.instruments = {lead};
  return m;
}

TEST_F(LoadedSong, NotesEnvelopesAndReleaseOnALoadedSong) {
  for (uint16_t flags : {1, 0}) {
    ASSERT_TRUE(Load(BuildXm(SimpleModule(flags))));
    ASSERT_TRUE(PlayTick(song(), true) == false);
    const Channel& lead = song().channels[0];
    const Channel& upper = song().channels[1];
    EXPECT_EQ(lead.voice, &song().voices[0]);
    EXPECT_EQ(upper.voice, &song().voices[2]);
    EXPECT_EQ(lead.period, flags ? 4608 : 1712);
    EXPECT_EQ(song().voices[0].step, 748308572u);  // 8363 Hz either way
    EXPECT_EQ(song().voices[0].volume, 127);
    EXPECT_EQ(song().voices[2].volume, 63);  // volume column 0x30: 32
    EXPECT_EQ(song().voices[2].step, (16726ull << 32) / 48000);  // an octave up

    std::vector<int32_t> mix(2 * 960);
    int ticks = 1;
    MixVoices(song(), mix.data(), 960);
    while (!PlayTick(song(), true)) {
      ++ticks;
      MixVoices(song(), mix.data(), 960);
      if (ticks == 7) {
        EXPECT_EQ(lead.keyOff, 1);  // row 2, tick 0
        EXPECT_EQ(lead.volEnvLevel, 44);  // the envelope runs on: its seventh tick
        EXPECT_EQ(lead.fadeoutVolume, 65536 - 0x800);
      }
      ASSERT_LE(ticks, 12);
    }
    EXPECT_EQ(ticks, 12);  // four rows of three ticks, then the end
    EXPECT_EQ(upper.keyOff, 0);
  }
}

TEST_F(LoadedSong, KeyOffReleasesANoteWhoseEnvelopeHasOnePoint) {
  // Channel 0: a one-point envelope at 16, no fade-out; channel 1: no
  // envelope. Both keyed off on row 1: the envelope's level holds, the
  // note without one is cut.
  XmModule m;
  m.channels = 2;
  m.patterns = {XmPattern{.rows = 4,
                          .events = {{0, 0, {49, 1}}, {0, 1, {49, 2}}, {1, 0, {97}}, {1, 1, {97}}}}};
  XmInstrument held;
  held.samples = {Sample8({0, 50, 0, -50}, 1, 0, 4)};
  held.vol = {.points = {{0, 16}}, .type = 1};
  XmInstrument plain = held;
  plain.vol = {};
  m.instruments = {held, plain};
  ASSERT_TRUE(Load(BuildXm(m)));
  EXPECT_EQ(song().instruments[0].volType, 1);
  for (int tick = 0; tick < 6; ++tick) ASSERT_FALSE(PlayTick(song(), 1));
  EXPECT_EQ(song().channels[0].voice->volume, 31);  // 127 x 16 / 64
  EXPECT_EQ(song().channels[1].voice->volume, 127);
  for (int tick = 0; tick < 12; ++tick) ASSERT_FALSE(PlayTick(song(), 1));
  EXPECT_EQ(song().channels[0].keyOff, 1);
  EXPECT_EQ(song().channels[0].voice->volume, 31);
  EXPECT_EQ(song().channels[1].voice->volume, 0);
}

TEST_F(LoadedSong, SongWithoutInstrumentsPlaysTheEmptySample) {
  XmModule m;
  m.channels = 2;
  m.patterns = {XmPattern{.rows = 4, .events = {{0, 0, {49, 1, 0x40, 4, 0x44}}, {1, 1, {50, 0, 0, 0, 0x37}}}}};
  ASSERT_TRUE(Load(BuildXm(m)));
  // Instrument 1 names nothing: both notes start the empty sample.
  for (int tick = 0; tick < 4 * 6; ++tick) {
    ASSERT_FALSE(PlayTick(song(), true));
    EXPECT_EQ(song().channels[0].voice->sample, gEmptySample);
    if (tick >= 6) {
      EXPECT_EQ(song().channels[1].voice->sample, gEmptySample);
    }
  }
  EXPECT_TRUE(PlayTick(song(), true));
}

TEST_F(LoadedSong, RealModulesPlayThroughWithinRange) {
  const std::string folder = MG_SOURCE_DIR "/../shared/testdata/modules/";
  const char* names[] = {"ballz-data__finalman-quickie.xm", "ceferino-data__menu.xm",
                         "heroes-sound-tracks__heroes01.xm", "njam-data__dali.xm", "vodovod__walk.xm",
                         "vor__mph.xm"};
  int played = 0;
  for (const char* name : names) {
    if (!LoadFile(folder + name)) continue;
    ++played;
    std::vector<int32_t> mix(2 * 1024);
    int ticks = 0;
    bool ended = false;
    // Each ends within about six minutes of ticks (heroes01 by a jump back).
    for (; ticks < 20000 && !ended; ++ticks) {
      ended = PlayTick(song(), true);
      if (ended) break;
      ASSERT_GE(song().tickFramesLeft, 1) << name;
      for (int c = 0; c < song().numChannels; ++c) {
        const Voice& voice = *song().channels[c].voice;
        ASSERT_LE(voice.volume, 127) << name;
        ASSERT_GE(voice.volume, 0) << name;
        ASSERT_LE(voice.panning, 255) << name;
        ASSERT_GE(voice.panning, 0) << name;
      }
      uint32_t frames = song().tickFramesLeft < 256 ? static_cast<uint32_t>(song().tickFramesLeft) : 256;
      MixVoices(song(), mix.data(), frames);
    }
    EXPECT_GT(ticks, 100) << name;
    EXPECT_TRUE(ended) << name;
  }
  if (played == 0) GTEST_SKIP() << "no modules in " << folder;
}

}  // namespace
