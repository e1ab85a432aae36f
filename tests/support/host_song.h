// One song and source of the tests' own, and the internal steps bound to
// them, for tests and benchmarks that load a module with the loader and
// drive the steps one by one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "music/loader.h"
#include "music/mix/mixer.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "music/song_length.h"
#include "music/song_passes.h"
#include "music/source.h"

using namespace mgm;

inline Song gSong;
inline ModuleSource gSource;
inline LoadReport gLoadReport;

inline void PrepareSource(const void* image, uint32_t sizeOrModule, uint32_t flags) {
  mgm::PrepareSource(gSource, image, sizeOrModule, flags);
}
inline void OpenSource() { mgm::OpenSource(gSource); }
inline void ReadSource(void* destination, int32_t count) { mgm::ReadSource(gSource, destination, count); }
inline void SeekSource(int32_t offset, bool relative) { mgm::SeekSource(gSource, offset, relative); }
inline void CloseSource() { mgm::CloseSource(gSource); }
inline bool IsSourceOpen() { return mgm::IsSourceOpen(gSource); }
inline uint32_t MeasureSourceImage() { return mgm::MeasureSourceImage(gSource); }

inline int LoadModule(SongHeap* heap) { return mgm::LoadModule(gSong, gSource, heap, gLoadReport); }
inline const char* LoadModuleError() { return gLoadReport.message; }
inline LoadFailure LoadModuleFailure() { return gLoadReport.failure; }
inline std::size_t LoadModuleHeapBytes() { return gLoadReport.heapBytes; }

inline void SetTickFrames(uint32_t bpm) { mgm::SetTickFrames(gSong, bpm); }
inline bool PlayTick(uint32_t passLimit) { return mgm::PlayTick(gSong, passLimit); }
inline void ProcessRow() { mgm::ProcessRow(gSong); }
inline void ProcessTick() { mgm::ProcessTick(gSong); }
inline const Instrument* NoteInstrument(const Channel* channel) { return mgm::NoteInstrument(gSong, channel); }
inline void UpdateVoice(Channel* channel, const Sample* sample, const Instrument* instrument) {
  mgm::UpdateVoice(gSong, channel, sample, instrument);
}
inline void AttachSongPasses(void* memory) { mgm::AttachSongPasses(gSong, memory); }
inline void BeginPass() { mgm::BeginPass(gSong); }
inline bool PassEndsAt(int32_t order, int32_t row, bool wrapped) { return mgm::PassEndsAt(gSong, order, row, wrapped); }
inline void MarkRowPlayed(int32_t order, int32_t row) { mgm::MarkRowPlayed(gSong, order, row); }
inline uint64_t MeasureSongFrames(uint32_t passes, uint64_t maxFrames) {
  return mgm::MeasureSongFrames(gSong, passes, maxFrames);
}

inline void MixVoices(int32_t* mix, uint32_t frames) { mgm::MixVoices(gSong, mix, frames); }
inline void MixVoicesStepByStep(int32_t* mix, uint32_t frames) { mgm::MixVoicesStepByStep(gSong, mix, frames); }
