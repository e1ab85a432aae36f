// A sweep over sample geometry and pitch: every sample kind (8 and 16 bits;
// no loop, forward, ping-pong) with loops of 1 to 4 samples at even and odd
// starts, every note of the range at five finetunes. First through the
// loader and the player, each note held for a second: the song must render
// to its end, voices stay inside their samples, looped voices keep
// sounding. Then every step the song used is mixed from the states next to
// each boundary (fractions a hair short of it, on it, just past it, both
// directions), which music reaches only after minutes: the same must hold.
// Both mixer hangs once found (a one-sample loop a hair short of its end at
// high steps, a ping-pong mirror landing on the loop end) sit in here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "music/mix/mixer.h"
#include "music/player.h"
#include "music/player_state.h"
#include "music/song.h"
#include "tests/music/bounded_render.h"
#include "tests/support/module_builder.h"
#include "tests/support/player_pump.h"

using namespace mgm;

namespace {

constexpr int kNotes = 96;
const int8_t kFinetunes[] = {-128, -75, 0, 34, 127};
constexpr int kSpeed = 13;  // 13 ticks of 78.1 ms at 32 BPM: 1.02 s a note
constexpr int kBpm = 32;
constexpr uint64_t kFramesPerRow = kSpeed * 48000 * 5 / (2 * kBpm);
constexpr uint64_t kRows = kNotes * (sizeof kFinetunes);

struct Geometry {
  bool bits16;
  uint8_t loopType;
  uint32_t loopStart;
  uint32_t loopLength;  // for no loop: the sample's length
};

std::vector<Geometry> AllGeometries() {
  std::vector<Geometry> all;
  for (bool bits16 : {false, true}) {
    for (uint32_t length = 1; length <= 4; ++length) all.push_back({bits16, 0, 0, length});
    for (uint8_t type : {1, 2})
      for (uint32_t start : {0u, 1u, 3u})
        for (uint32_t length = 1; length <= 4; ++length) all.push_back({bits16, type, start, length});
  }
  return all;
}

// One instrument per finetune; pattern f plays every note with instrument f.
// Samples without loop stop at once, so there channel 1 plays the same notes
// on a looped twin (instruments 6 ... 10), whose voices show every step.
std::vector<uint8_t> SweepModule(const Geometry& g) {
  const uint32_t length = g.loopType == 0 ? g.loopLength : g.loopStart + g.loopLength + 2;
  std::vector<int32_t> values;
  for (uint32_t i = 0; i < length; ++i) {
    int32_t v = (i % 2 ? -1 : 1) * static_cast<int32_t>(40 + 13 * i);
    values.push_back(g.bits16 ? v * 256 : v);
  }
  XmModule m;
  m.channels = 2;
  m.tempo = kSpeed;
  m.bpm = kBpm;
  m.orders.clear();
  m.patterns.clear();
  for (size_t f = 0; f < sizeof kFinetunes; ++f) {
    XmSample s = g.bits16 ? Sample16(values, g.loopType, g.loopStart, g.loopLength)
                          : Sample8(values, g.loopType, g.loopStart, g.loopLength);
    if (g.loopType == 0) s.loopLength = 0;
    s.finetune = kFinetunes[f];
    XmInstrument in;
    in.samples = {s};
    m.instruments.push_back(in);
    XmPattern p{.rows = kNotes};
    for (int note = 1; note <= kNotes; ++note) {
      p.events.push_back({note - 1, 0, {static_cast<uint8_t>(note), static_cast<uint8_t>(f + 1)}});
    }
    if (g.loopType == 0) {
      for (int note = 1; note <= kNotes; ++note) {
        p.events.push_back({note - 1, 1, {static_cast<uint8_t>(note), static_cast<uint8_t>(f + 6)}});
      }
    }
    m.patterns.push_back(p);
    m.orders.push_back(static_cast<uint8_t>(f));
  }
  if (g.loopType == 0) {
    for (size_t f = 0; f < sizeof kFinetunes; ++f) {
      XmSample twin = Sample8({40, -53}, 1, 0, 2);
      twin.finetune = kFinetunes[f];
      XmInstrument in;
      in.samples = {twin};
      m.instruments.push_back(in);
    }
  }
  return BuildXm(m);
}

std::string Describe(const Geometry& g) {
  const char* kinds[] = {"NoLoop", "Forward", "PingPong"};
  return std::string(g.bits16 ? "Bits16" : "Bits8") + kinds[g.loopType] + "Start" +
         std::to_string(g.loopStart) + "Length" + std::to_string(g.loopLength);
}

// Position inside the sample; backwards only inside the loop. False, with
// a failure, otherwise.
bool Inside(const Voice& v, const std::string& where) {
  if (v.sample == nullptr) return true;
  const Sample& s = *v.sample;
  const uint32_t end = static_cast<uint32_t>(s.loopStart + s.loopLength);
  // Forward from the sample's start into the loop, then inside it.
  bool ok = v.position <= static_cast<uint32_t>(s.length);
  if (v.backward) {
    ok = ok && v.position >= static_cast<uint32_t>(s.loopStart) && v.position <= end;
  }
  if (!ok) {
    ADD_FAILURE() << where << ": at " << v.position << " of a sample of " << s.length << " (loop "
                  << s.loopStart << " + " << s.loopLength << ", type " << int{s.loopType}
                  << ", backward " << int{v.backward} << ")";
  }
  return ok;
}

// Mixes `step` from states around each boundary of `sample`.
void MixFromBoundaryStates(const std::string& name, const Sample* sample, uint64_t step) {
  const uint32_t start = static_cast<uint32_t>(sample->loopStart);
  const uint32_t end = start + static_cast<uint32_t>(sample->loopLength);
  const bool looped = sample->loopType == 1 || sample->loopType == 2;
  const uint32_t positions[] = {0, start > 0 ? start - 1 : 0, start, end > 0 ? end - 1 : 0, end};
  const uint32_t fractions[] = {0, 1, 31, 32, 1u << 31, 0xFFFFFFE0u, 0xFFFFFFE1u, 0xFFFFFFFFu};
  Voice voices[2] = {};
  Voice* savedVoices = PlayerSong().voices;
  const int32_t savedChannels = PlayerSong().numChannels;
  PlayerSong().voices = voices;
  PlayerSong().numChannels = 1;
  int32_t mix[2 * 240];
  for (uint8_t backward : {0, 1}) {
    if (backward && sample->loopType != 2) continue;
    for (uint32_t position : positions) {
      if (backward && (position < start || position > end)) continue;
      for (uint32_t fraction : fractions) {
        if (backward && position == end && fraction != 0) continue;
        Voice& v = voices[0];
        v = Voice{};
        v.sample = sample;
        v.step = step;
        v.position = position;
        v.positionFraction = fraction;
        v.backward = backward;
        v.targetLeft = v.targetRight = 64;
        v.currentLeft = v.currentRight = 64 * 128;
        for (int run = 0; run < 2; ++run) {
          std::memset(mix, 0, sizeof mix);
          MixVoices(PlayerSong(), mix, 240);
          const std::string where = name + " step " + std::to_string(step) + " from " +
                                    std::to_string(position) + "+" + std::to_string(fraction) +
                                    (backward ? " backward" : "");
          if (!Inside(v, where)) break;
          if (looped) {
            EXPECT_TRUE(v.sample != nullptr && mix[2 * 239] != 0) << where << ": fell silent";
          }
        }
      }
    }
  }
  PlayerSong().voices = savedVoices;
  PlayerSong().numChannels = savedChannels;
}

class MixerSweep : public ::testing::TestWithParam<Geometry> {};

TEST_P(MixerSweep, EveryNoteKeepsPlayingInsideTheSample) {
  const Geometry& g = GetParam();
  const std::string name = Describe(g);
  const std::vector<uint8_t> image = SweepModule(g);
  ASSERT_TRUE(LoadPlayerSong(image.data(), static_cast<uint32_t>(image.size()),
                        MUSIC_FROM_MEMORY | MUSIC_PLAY_ONCE));
  mgm_set_repeat(gPlayer.song.load(), 0);  // one pass

  uint64_t blocks = 0, musicBlocks = 0, soundingBlocks = 0;
  bool inside = true;
  std::set<uint64_t> steps;
  BoundedRender r = RenderLoadedSong(name, 2 * kRows * kFramesPerRow, 60, [&] {
    ++blocks;
    for (int i = 0; i < 2 * PlayerSong().numChannels && inside; ++i) {
      const Voice& v = PlayerSong().voices[i];
      if (v.sample == nullptr) continue;
      steps.insert(v.step);
      inside = Inside(v, name + ": voice " + std::to_string(i) + " after block " +
                             std::to_string(blocks));
    }
    const uint32_t frames = gPlayer.songEnded.load() ? gPlayer.endBlockFrames : kBlockFrames;
    if (frames == 0) return;
    ++musicBlocks;
    const int32_t last = (gPlayer.writeBlock.load() + kRingBlocks - 1) % kRingBlocks;
    const int16_t* out = gPlayer.ring + last * kBlockFrames * 2;
    for (uint32_t i = 0; i < 2 * frames; ++i) {
      if (out[i] != 0) {
        ++soundingBlocks;
        break;
      }
    }
  });

  EXPECT_TRUE(r.ended) << name;
  EXPECT_GE(r.frames, kRows * kFramesPerRow - kBlockFrames) << name;
  if (g.loopType != 0) {
    // Every block of music holds a sounding note.
    EXPECT_EQ(soundingBlocks, musicBlocks) << name;
  }
  // Every step the song used (some notes and finetunes share one), from
  // every boundary state.
  EXPECT_GE(steps.size(), static_cast<size_t>(3 * kNotes)) << name;
  RunBounded(name + " from its boundary states", 60, [&] {
    const Sample* sample = PlayerSong().instruments[0].samples[0];
    for (uint64_t step : steps) MixFromBoundaryStates(name, sample, step);
  });
  StopMusic();
}

INSTANTIATE_TEST_SUITE_P(Geometries, MixerSweep, ::testing::ValuesIn(AllGeometries()),
                         [](const ::testing::TestParamInfo<Geometry>& info) {
                           return Describe(info.param);
                         });

}  // namespace
