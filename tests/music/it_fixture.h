// An IT image loaded by the IT loader into a song of its own, with its
// source and heap; and the song's IT records.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "music/loader.h"
#include "music/module_format.h"
#include "music/it_module.h"
#include "music/it_play_state.h"
#include "music/song.h"
#include "music/source.h"
#include "platform/memory.h"
#include "tests/support/it_builder.h"

struct LoadedIt {
  std::vector<uint8_t> image;
  std::unique_ptr<mgm::Song> song{new mgm::Song{}};
  SongHeap* heap = CreateSongHeap();
  mgm::LoadReport report{};
  bool loaded = false;

  explicit LoadedIt(std::vector<uint8_t> bytes) : image(std::move(bytes)) {
    auto* source = static_cast<mgm::ModuleSource*>(std::calloc(1, sizeof(mgm::ModuleSource)));
    mgm::PrepareSource(*source, image.data(), static_cast<uint32_t>(image.size()), MUSIC_FROM_MEMORY);
    loaded = mgm::kItFormat.load(*song, *source, heap, report) != 0;
    mgm::CloseSource(*source);
    std::free(source);
  }
  explicit LoadedIt(const ItTestModule& module) : LoadedIt(BuildIt(module)) {}
  ~LoadedIt() {
    mgm::DetachSong(*song);
    DestroySongHeap(heap);
  }
  LoadedIt(const LoadedIt&) = delete;
  LoadedIt& operator=(const LoadedIt&) = delete;

  const mgm::ItModule& it() const { return *static_cast<const mgm::ItModule*>(song->formatData); }
  mgm::ItPlayState& state() const { return *static_cast<mgm::ItPlayState*>(song->formatState); }
  const mgm::Cell& cell(uint32_t pattern, uint32_t row, uint32_t channel) const {
    return song->patterns[pattern].cells[row * song->numChannels + channel];
  }
};

// One looped square sample and a pattern of `rows` rows holding `cells`.
inline ItTestModule OneSampleModule(std::vector<ItTestCell> cells, uint16_t rows = 16) {
  ItTestModule m;
  ItTestSample s;
  s.left = ItSquare(1024, 32, 16000);
  s.loop = true;
  s.loopEnd = 1024;
  m.samples.push_back(s);
  m.patterns.push_back(ItTestPattern{rows, std::move(cells)});
  return m;
}
