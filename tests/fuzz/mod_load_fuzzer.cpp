// libFuzzer: the MOD loader alone (a MOD's tag, or a 15-sample module's
// sense, decides whether it takes the input), then a bounded play of the
// song by ProTracker's rules, every cell written in its notation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "music/loader.h"
#include "music/module_format.h"
#include "music/song.h"
#include "music/song_render.h"
#include "music/source.h"
#include "platform/memory.h"

namespace {

constexpr uint32_t kMaxFrames = 256 * 1024;

void WriteEveryCell(const mgm::Song& song) {
  char text[32];
  for (uint32_t p = 0; p < song.numPatterns; ++p) {
    const mgm::Pattern& pattern = song.patterns[p];
    if (pattern.cells == nullptr) continue;
    for (uint32_t i = 0; i < uint32_t(pattern.rows) * uint32_t(song.numChannels); ++i) {
      const std::size_t n = mgm::kModFormat.formatCell(pattern.cells[i], text, sizeof text);
      if (n >= sizeof text || text[n] != 0) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  auto* source = static_cast<mgm::ModuleSource*>(std::calloc(1, sizeof(mgm::ModuleSource)));
  auto* song = new mgm::Song{};
  SongHeap* heap = CreateSongHeap();
  if (source == nullptr || heap == nullptr) __builtin_trap();
  mgm::PrepareSource(*source, data, static_cast<uint32_t>(size), MUSIC_FROM_MEMORY);
  mgm::LoadReport report{};
  const bool loaded = mgm::kModFormat.load(*song, *source, heap, report) != 0;
  mgm::CloseSource(*source);
  if (loaded != (report.failure == mgm::LoadFailure::None)) __builtin_trap();
  if (loaded) {
    if (song->numChannels < 1 || song->numChannels > 32) __builtin_trap();
    WriteEveryCell(*song);
    static int32_t mix[2 * 1024];
    for (uint32_t done = 0; done < kMaxFrames;) {
      std::memset(mix, 0, sizeof mix);
      const uint32_t n = mgm::MixSongFrames(*song, mix, 1024, 2, nullptr);
      done += 1024;
      if (n < 1024) break;
    }
  }
  mgm::DetachSong(*song);
  DestroySongHeap(heap);
  delete song;
  std::free(source);
  return 0;
}
