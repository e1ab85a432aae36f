// Golden hashes of what the player renders: the presentation's music, the
// shared real modules and the built modules of golden_modules.h, each
// rendered through the player's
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

#include <mgm.h>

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
    {"ballz-data__finalman-quickie.xm", 4632000, 0xe41f27710e199055ull},
    {"ceferino-data__menu.xm", 2440704, 0xff0c62498067cda4ull},
    {"heroes-sound-tracks__heroes01.xm", 7941024, 0xe2958a2ce778ddd8ull},
    {"njam-data__dali.xm", 4055040, 0xe8a38a2470a9876dull},
    {"vodovod__walk.xm", 1474560, 0x2b3acfd5480e458dull},
    {"vor__mph.xm", 4700160, 0x83efb89ca6c5dac9ull},
};

const Golden kBuiltModules[] = {
    {"sample-kinds", 1474560, 0xc821f08b433f6e2aull},
    {"loud-in-phase", 184320, 0xe7c96c5928bd9c35ull},
    {"amiga-table", 276480, 0xd37a8700d3432459ull},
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
  for (MixKernels k : kAllMixKernels) {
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

// The presentation's own music.
const Golden kPresentationMusic = {"assets/music.xm", 4008960, 0xf2a26e46575324ebull};

TEST(GoldenPresentationMusic, RendersTheRecordedSamples) {
  const std::string path = std::string(MG_SOURCE_DIR "/") + kPresentationMusic.name;
  ForEachKernel([&](MixKernels k) {
    ASSERT_TRUE(LoadPlayerSong(path.c_str(), 0, MUSIC_FROM_FILE)) << path;
    Expect(kPresentationMusic, RenderLoaded(kPresentationMusic.name), k);
  });
}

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

// The interpolation kinds through the decoding interface: a real module
// and the built module of every sample kind and loop, one pass each, the
// same samples with every kernel (and on every platform: the weights are
// integer tables the compiler makes).
struct GoldenKind {
  const char* name;
  int kind;
  uint64_t frames;
  uint64_t hash;
};

const GoldenKind kInterpolated[] = {
    {"vodovod__walk.xm", MGM_INTERPOLATION_NEAREST, 1474560, 0xc222878f96a5a17dull},
    {"vodovod__walk.xm", MGM_INTERPOLATION_CUBIC, 1474560, 0x40a37c187f8702d5ull},
    {"vodovod__walk.xm", MGM_INTERPOLATION_SINC, 1474560, 0xfa1c4c87cbcc2d0dull},
    {"sample-kinds", MGM_INTERPOLATION_NEAREST, 1474560, 0x02d946e350a8d8aeull},
    {"sample-kinds", MGM_INTERPOLATION_CUBIC, 1474560, 0x26b45c753b37006dull},
    {"sample-kinds", MGM_INTERPOLATION_SINC, 1474560, 0x167faab5d7368fe4ull},
};

Rendering RenderDecoded(mgm_song* song, int kind) {
  Rendering out;
  uint64_t hash = 14695981039346656037ull;
  EXPECT_EQ(mgm_set_interpolation(song, kind), MGM_OK);
  std::vector<int16_t> frames(2 * 4096);
  size_t n;
  while ((n = mgm_render_s16(song, frames.data(), 4096)) > 0 && out.frames < kMaxFrames) {
    for (size_t i = 0; i < 2 * n; ++i) {
      const uint16_t v = static_cast<uint16_t>(frames[i]);
      hash = (hash ^ (v & 0xFF)) * 1099511628211ull;
      hash = (hash ^ (v >> 8)) * 1099511628211ull;
    }
    out.frames += n;
  }
  out.hash = hash;
  mgm_close(song);
  return out;
}

TEST(GoldenInterpolation, RendersTheRecordedSamples) {
  const std::vector<GoldenModule> built = GoldenModules();
  for (const GoldenKind& g : kInterpolated) {
    ForEachKernel([&](MixKernels k) {
      mgm_song* song = nullptr;
      for (const GoldenModule& m : built) {
        if (m.name == g.name) song = mgm_open_memory(m.image.data(), m.image.size(), nullptr, nullptr);
      }
      if (song == nullptr) {
        song = mgm_open_file((std::string(MG_SOURCE_DIR "/../shared/testdata/modules/") + g.name).c_str(),
                             nullptr, nullptr);
      }
      ASSERT_NE(song, nullptr) << g.name;
      const Rendering r = RenderDecoded(song, g.kind);
      EXPECT_EQ(r.frames, g.frames) << g.name << " kind " << g.kind << " (" << MixKernelsName(k) << ")";
      EXPECT_EQ(r.hash, g.hash) << g.name << " kind " << g.kind << " (" << MixKernelsName(k) << ")";
      if (r.frames != g.frames || r.hash != g.hash) {
        std::printf("    {\"%s\", %d, %llu, 0x%016llxull},\n", g.name, g.kind,
                    static_cast<unsigned long long>(r.frames), static_cast<unsigned long long>(r.hash));
      }
    });
  }
}

}  // namespace
