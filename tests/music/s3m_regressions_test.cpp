// The S3Ms of the regression corpus (tests/regressions/*.s3m) through the
// S3M loader from their files: each is refused or plays, looping, five
// minutes of music under a watchdog, every voice inside its sample.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "music/mix/mixer.h"
#include "tests/music/bounded_render.h"
#include "tests/music/s3m_fixture.h"

using namespace mgm;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> S3mCorpusFiles() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(MG_SOURCE_DIR "/tests/regressions", error))
    if (entry.is_regular_file() && entry.path().extension() == ".s3m") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

class S3mCorpus : public S3mTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(S3mCorpus, PlaysFiveMinutesInsideTheSamples) {
  const std::string file = GetParam();
  RunBounded(file, 60, [&] {
    Release();
    song_ = std::make_unique<Song>();
    source_ = std::make_unique<ModuleSource>();
    heap_ = CreateSongHeap();
    PrepareSource(*source_, file.c_str(), 0, MUSIC_FROM_FILE);
    const int loaded = LoadS3mModule(*song_, *source_, heap_, report_);
    CloseSource(*source_);
    if (!loaded) return;  // refusing a malformed file is safe too
    static int32_t mix[2 * 1024];
    uint64_t frames = 0;
    while (frames < 5 * 60 * 48000) {
      PlayTick(song(), 0);
      uint32_t n = static_cast<uint32_t>(song().tickFramesLeft);
      if (n > 1024) n = 1024;
      MixVoices(song(), mix, n);
      frames += n;
      for (int v = 0; v < 2 * song().numChannels; ++v) {
        const Voice& voice = song().voices[v];
        if (voice.sample != nullptr) {
          ASSERT_LE(voice.position, uint32_t(voice.sample->length)) << file << " voice " << v;
        }
      }
    }
  });
}

std::string Name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = fs::path(info.param).stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, S3mCorpus, ::testing::ValuesIn(S3mCorpusFiles()), Name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(S3mCorpus);

}  // namespace
