// Loads S3M images (tests/support/s3m_builder.h) into a song of its own
// through the memory or the file source, and steps it tick by tick.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "music/loader.h"
#include "music/s3m_loader.h"
#include "music/s3m_song.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "music/source.h"
#include "platform/memory.h"
#include "tests/support/s3m_builder.h"

class S3mTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Release();
    for (const std::string& path : files_) std::remove(path.c_str());
  }

  void Release() {
    if (heap_ != nullptr) DestroySongHeap(heap_);
    heap_ = nullptr;
  }

  int LoadImage(const std::vector<uint8_t>& image) {
    image_ = image;
    static const uint8_t kNothing = 0;  // an empty image still has an address
    return LoadFrom(image_.empty() ? &kNothing : image_.data(), uint32_t(image_.size()), MUSIC_FROM_MEMORY);
  }
  int Load(const S3mModule& module) { return LoadImage(BuildS3m(module)); }

  int LoadFile(const std::vector<uint8_t>& bytes) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    // Named by the process too: other build folders may run the same test at once.
    const std::string path = ::testing::TempDir() + "s3m_" + std::to_string(getpid()) + "_" + name + "_" +
                             std::to_string(files_.size()) + ".s3m";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    files_.push_back(path);
    return LoadFrom(path.c_str(), 0, MUSIC_FROM_FILE);
  }

  int LoadFrom(const void* image, uint32_t size, uint32_t flags) {
    Release();
    song_ = std::make_unique<mgm::Song>();
    source_ = std::make_unique<mgm::ModuleSource>();
    report_ = mgm::LoadReport{};
    heap_ = CreateSongHeap();
    mgm::PrepareSource(*source_, image, size, flags);
    const int result = mgm::LoadS3mModule(*song_, *source_, heap_, report_);
    mgm::CloseSource(*source_);
    return result;
  }

  mgm::Song& song() { return *song_; }
  const mgm::S3mSongData& data() { return *static_cast<const mgm::S3mSongData*>(song_->formatData); }
  mgm::Channel& channel(int c) { return song_->channels[c]; }
  const mgm::Cell& cell(int pattern, int row, int channel) {
    return song_->patterns[pattern].cells[row * song_->numChannels + channel];
  }
  const mgm::Sample* sample(int instrument) { return song_->instruments[instrument].samples[0]; }

  // Plays one tick (row starts included).
  void Tick() { mgm::PlayTick(*song_, 0); }
  // Plays ticks until `count` have passed; the value `read` gives after each.
  template <typename Read>
  std::vector<int32_t> Ticks(int count, Read read) {
    std::vector<int32_t> values;
    for (int i = 0; i < count; ++i) {
      Tick();
      values.push_back(read());
    }
    return values;
  }

  std::unique_ptr<mgm::Song> song_;
  std::unique_ptr<mgm::ModuleSource> source_;
  mgm::LoadReport report_{};
  SongHeap* heap_ = nullptr;
  std::vector<uint8_t> image_;
  std::vector<std::string> files_;
};

// A module of `channels` channels and one 32-sample looped instrument.
inline S3mModule S3mWithSine(int channels = 1) {
  S3mModule m;
  m.channelSettings = S3mModule::MakeChannels(channels);
  std::vector<int32_t> values(32);
  for (int i = 0; i < 32; ++i) values[size_t(i)] = i < 16 ? 90 : -90;
  m.instruments = {S3mSample8(values, true, 0, 32)};
  return m;
}

inline S3mCell S3mNoteCell(int octave, int semitone, uint8_t instrument = 1) {
  return S3mCell{.note = S3mNote(octave, semitone), .instrument = instrument};
}
inline S3mCell S3mCommand(char letter, uint8_t param) { return S3mCell{.effect = S3mEffect(letter), .param = param}; }
inline S3mCell S3mNoteCommand(int octave, int semitone, char letter, uint8_t param) {
  S3mCell c = S3mNoteCell(octave, semitone);
  c.effect = S3mEffect(letter);
  c.param = param;
  return c;
}
