// A module loaded into a song of its own: the song, the source it was read
// from, the heap it lives in and what the load reported. Tests and
// benchmarks drive the player's steps on `song` (mgm::PlayTick(song, ...)).
#pragma once
#include <cstdint>
#include <vector>

#include "music/loader.h"
#include "music/song.h"
#include "music/source.h"
#include "platform/memory.h"

struct LoadedModule {
  mgm::Song song{};
  mgm::ModuleSource source{};
  mgm::LoadReport report{};
  SongHeap* heap = nullptr;

  LoadedModule() = default;
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  ~LoadedModule() { Release(); }

  // Loads from any source kind (StartMusic's arguments) into a new heap,
  // releasing the last song first; nonzero when the song is ready to play.
  int Load(const void* image, uint32_t sizeOrModule, uint32_t flags) {
    Release();
    heap = CreateSongHeap();
    mgm::PrepareSource(source, image, sizeOrModule, flags);
    const int result = mgm::LoadModule(song, source, heap, report);
    mgm::CloseSource(source);
    return result;
  }
  int Load(const std::vector<uint8_t>& image) {
    return Load(image.data(), static_cast<uint32_t>(image.size()), MUSIC_FROM_MEMORY);
  }

  // Leaves the song pointing into no heap, then destroys the heap.
  void Release() {
    mgm::DetachSong(song);
    DestroySongHeap(heap);
    heap = nullptr;
  }
};
