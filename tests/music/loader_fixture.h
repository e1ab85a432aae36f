// Loads builder images through the memory or file source into the
// fixture's own song, and releases its heap afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "music/loader.h"
#include "music/song.h"
#include "music/source.h"
#include "platform/headless/headless.h"
#include "platform/memory.h"
#include "tests/support/loaded_song.h"
#include "tests/support/module_builder.h"

// The suites name the player's records (Sample, Instrument ...) unqualified.
using namespace mgm;

class LoaderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Release();
    for (const std::string& path : files_) std::remove(path.c_str());
    HeadlessReset();
  }

  void Release() { module_.Release(); }

  int LoadMemory(const std::vector<uint8_t>& image) {
    image_ = image;
    return module_.Load(image_);
  }

  int Load(const XmModule& module) { return LoadMemory(BuildXm(module)); }

  // Writes the bytes to a temporary file and returns its path.
  std::string WriteFile(const std::vector<uint8_t>& bytes) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    std::string path =
        ::testing::TempDir() + "loader_" + name + "_" + std::to_string(files_.size()) + ".xm";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    files_.push_back(path);
    return path;
  }

  int LoadFile(const std::string& path) { return module_.Load(path.c_str(), 0, MUSIC_FROM_FILE); }

  // The song the last load filled, the source it read and what it reported.
  Song& song() { return module_.song; }
  ModuleSource& source() { return module_.source; }
  const LoadReport& report() const { return module_.report; }

  LoadedModule module_;
  std::vector<uint8_t> image_;
  std::vector<std::string> files_;
};

// One empty pattern of `rows` rows.
inline XmPattern EmptyPattern(uint16_t rows = 64) {
  XmPattern p;
  p.rows = rows;
  return p;
}

// A module of one channel, one row and one instrument holding `samples`.
inline XmModule OneInstrument(std::vector<XmSample> samples) {
  XmModule m;
  m.channels = 1;
  m.patterns = {EmptyPattern(1)};
  XmInstrument in;
  in.samples = std::move(samples);
  m.instruments = {in};
  return m;
}
