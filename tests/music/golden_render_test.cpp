// Golden hashes of what the player renders: the shared real modules and the
// built modules of golden_modules.h, each rendered through the player's
// block renderer (as xm-render does: one pass, at most three minutes) and
// hashed over its 16-bit output. Any change in a rendered sample shows here.
// Recorded after listening to the renderings and looking at their
// spectrograms; move them only when a change of sound is meant. Every
// mixer kernel this processor runs gives the same samples.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "music/mix/mix_kernels.h"
#include "music/player.h"
#include "music/player_state.h"
#include "tests/music/bounded_render.h"
#include "tests/music/golden_modules.h"
#include "tests/support/player_pump.h"

using namespace mgm;

namespace {

constexpr uint64_t kMaxFrames = 3 * 60 * 48000;

struct Rendering {
  uint64_t frames = 0;
  uint64_t hash = 0;
};

// FNV-1a over the little-endian 16-bit samples of the frames of music.
Rendering RenderLoaded(const std::string& what) {
  Rendering out;
  uint64_t hash = 14695981039346656037ull;
  mgm_set_repeat(gPlayer.song.load(), 0);  // one pass
  int32_t block = gPlayer.writeBlock.load();
  BoundedRender r = RenderLoadedSong(what, kMaxFrames, 120, [&] {
    const uint32_t frames = gPlayer.songEnded.load() ? gPlayer.endBlockFrames : kBlockFrames;
    const int16_t* samples = gPlayer.ring + block * kBlockFrames * 2;
    for (uint32_t i = 0; i < 2 * frames; ++i) {
      const uint16_t v = static_cast<uint16_t>(samples[i]);
      hash = (hash ^ (v & 0xFF)) * 1099511628211ull;
      hash = (hash ^ (v >> 8)) * 1099511628211ull;
    }
    block = gPlayer.writeBlock.load();
  });
  StopMusic();
  out.frames = r.frames;
  out.hash = hash;
  return out;
}

// A song that does not end within the cap is hashed up to the end of the
// block that reached it.
struct Golden {
  const char* name;
  uint64_t frames;
  uint64_t hash;
};

const Golden kRealModules[] = {
    {"ballz-data__finalman-quickie.xm", 4632000, 0x322e4615249fafceull},
    {"ceferino-data__menu.xm", 2440704, 0xb598ec0a7d1e1f09ull},
    {"heroes-sound-tracks__heroes01.xm", 7941024, 0xd084d91298431159ull},
    {"njam-data__dali.xm", 4055040, 0xb73a8698154ad989ull},
    {"vodovod__walk.xm", 1474560, 0xe49c694cb5ab4e0dull},
    {"vor__mph.xm", 4700160, 0x190dc46858afac25ull},
};

const Golden kBuiltModules[] = {
    {"sample-kinds", 1474560, 0x13045a7007d5e8c2ull},
    {"loud-in-phase", 184320, 0xaf8a97f6c1433cd5ull},
    {"amiga-table", 276480, 0x3311d7e2e04e3255ull},
};

void Expect(const Golden& g, const Rendering& r, MixKernels kernels) {
  EXPECT_EQ(r.frames, g.frames) << g.name << " (" << MixKernelsName(kernels) << ")";
  EXPECT_EQ(r.hash, g.hash) << g.name << " (" << MixKernelsName(kernels) << ")";
  if (r.frames != g.frames || r.hash != g.hash) {
    std::printf("    {\"%s\", %llu, 0x%016llxull},\n", g.name,
                static_cast<unsigned long long>(r.frames), static_cast<unsigned long long>(r.hash));
  }
}

// Runs `render` once with each kernel this processor has, then goes back
// to the widest.
template <typename Render>
void ForEachKernel(Render render) {
  for (MixKernels k : {MixKernels::kScalar, MixKernels::kSse2, MixKernels::kAvx2}) {
    if (!SetMixKernels(k)) continue;
    render(k);
  }
  SetMixKernels(WidestMixKernels());
}

class GoldenRealModule : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenRealModule, RendersTheRecordedSamples) {
  const Golden& g = GetParam();
  const std::string path = std::string(MG_SOURCE_DIR "/../shared/testdata/modules/") + g.name;
  ForEachKernel([&](MixKernels k) {
    ASSERT_TRUE(LoadPlayerSong(path.c_str(), 0, MUSIC_FROM_FILE)) << path;
    Expect(g, RenderLoaded(g.name), k);
  });
}

INSTANTIATE_TEST_SUITE_P(Modules, GoldenRealModule, ::testing::ValuesIn(kRealModules),
                         [](const ::testing::TestParamInfo<Golden>& info) {
                           std::string name = info.param.name;
                           name = name.substr(0, name.find('.'));
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(GoldenBuiltModules, RenderTheRecordedSamples) {
  const std::vector<GoldenModule> modules = GoldenModules();
  ASSERT_EQ(modules.size(), std::size(kBuiltModules));
  for (size_t i = 0; i < modules.size(); ++i) {
    const GoldenModule& m = modules[i];
    ASSERT_EQ(m.name, kBuiltModules[i].name);
    ForEachKernel([&](MixKernels k) {
      ASSERT_TRUE(LoadPlayerSong(m.image.data(), static_cast<uint32_t>(m.image.size()), MUSIC_FROM_MEMORY))
          << m.name;
      Expect(kBuiltModules[i], RenderLoaded(m.name), k);
    });
  }
}

}  // namespace
