// The regression corpus: every file that ever broke the player (hung it,
// read outside a sample, crashed it) is rendered through the player's own
// block renderer, looping, for a fixed stretch of music, bounded in time. Files of
// tests/regressions/ and of the shared regression fixtures beside the
// repository are all replayed.
#include <gtest/gtest.h>
#include <mgm.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "music/loader.h"
#include "music/player.h"
#include "music/player_state.h"
#include "music/song.h"
#include "tests/music/bounded_render.h"
#include "tests/support/player_pump.h"

using namespace mgm;

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kRate = 48000;
// Every file plays, looping, for five minutes (cut there if it is longer):
// some states that hang take minutes of music to arise.
constexpr uint64_t kFrames = 5 * 60 * kRate;
constexpr double kWallSeconds = 60;

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  for (const char* dir : {MG_SOURCE_DIR "/tests/regressions",
                          MG_SOURCE_DIR "/../shared/testdata/regressions"}) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().filename().string();
      if (name.empty() || name[0] == '.' || name == "README.md" || name == "README") continue;
      files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every voice either idle or inside its sample.
void ExpectVoicesInsideTheirSamples(const std::string& file, uint64_t frames) {
  for (int i = 0; i < 2 * PlayerSong().numChannels; ++i) {
    const Voice& v = PlayerSong().voices[i];
    if (v.sample == nullptr) continue;
    ASSERT_LE(v.position, static_cast<uint32_t>(v.sample->length))
        << file << ": voice " << i << " after " << frames << " frames";
  }
}

class RegressionCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(RegressionCorpus, PlaysFiveMinutesInsideTheSamples) {
  const std::string& file = GetParam();
  if (!LoadPlayerSong(file.c_str(), 0, MUSIC_FROM_FILE)) {
    // Rejecting a malformed file is a safe outcome too.
    const char* why = gPlayer.load.message;
    SUCCEED() << file << " is rejected: " << (why != nullptr ? why : "");
    return;
  }
  uint64_t blocks = 0;
  RenderLoadedSong(file, kFrames, kWallSeconds, [&] {
    ++blocks;
    ExpectVoicesInsideTheirSamples(file, blocks * kBlockFrames);
  });
  StopMusic();
}

// Through the decoding interface, which opens every format (the host
// operations take XM alone): each file is refused or plays five minutes of
// music, looping, within the wall-clock bound.
TEST_P(RegressionCorpus, PlaysFiveMinutesThroughTheDecodingInterface) {
  const std::string& file = GetParam();
  const mgm_options options{0, -1};
  mgm_error error{};
  mgm_song* song = mgm_open_file(file.c_str(), &options, &error);
  if (song == nullptr) {
    SUCCEED() << file << " is rejected: " << error.message;
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<int16_t> frames(2 * kBlockFrames);
  for (uint64_t done = 0; done < kFrames; done += kBlockFrames) {
    ASSERT_EQ(mgm_render_s16(song, frames.data(), kBlockFrames), size_t{kBlockFrames}) << file;
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    ASSERT_LT(spent.count(), kWallSeconds) << file << ": " << done << " frames";
  }
  mgm_close(song);
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = fs::path(info.param).stem().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  // The same name in both folders stays distinct.
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Files, RegressionCorpus, ::testing::ValuesIn(CorpusFiles()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RegressionCorpus);

}  // namespace
