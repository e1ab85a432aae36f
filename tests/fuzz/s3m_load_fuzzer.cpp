// libFuzzer: any bytes as an S3M, read by the S3M loader from memory and
// from a file. Both must agree (loaded or refused for the same reason, the
// same song to the byte); a loaded song then plays a bounded number of
// ticks and mixes them. Nothing is read outside the image and every heap is
// released again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "music/loader.h"
#include "music/mix/mixer.h"
#include "music/player.h"
#include "music/s3m_loader.h"
#include "music/s3m_song.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "music/source.h"
#include "platform/memory.h"

namespace {

using namespace mgm;

char gPath[64];
constexpr int kTicks = 400;

struct Loaded {
  std::unique_ptr<Song> song = std::make_unique<Song>();
  std::unique_ptr<ModuleSource> source = std::make_unique<ModuleSource>();
  LoadReport report{};
  SongHeap* heap = CreateSongHeap();
  int result = 0;
  ~Loaded() { DestroySongHeap(heap); }
};

void Load(Loaded& l, const void* image, uint32_t size, uint32_t flags) {
  if (l.heap == nullptr) std::abort();
  PrepareSource(*l.source, image, size, flags);
  l.result = LoadS3mModule(*l.song, *l.source, l.heap, l.report);
  CloseSource(*l.source);
}

uint64_t Hash(const Song& s) {
  uint64_t h = 1469598103934665603ull;
  auto add = [&h](const void* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) h = (h ^ static_cast<const uint8_t*>(bytes)[i]) * 1099511628211ull;
  };
  add(&s.numChannels, sizeof s.numChannels);
  add(&s.songLength, sizeof s.songLength);
  add(s.orderTable, sizeof s.orderTable);
  add(s.formatData, sizeof(S3mSongData));
  for (int p = 0; p < s.numPatterns; ++p)
    add(s.patterns[p].cells, size_t(s.patterns[p].rows) * size_t(s.numChannels) * sizeof(Cell));
  for (int i = 0; i < s.numInstruments; ++i) {
    const Sample* smp = s.instruments[i].samples[0];
    if (smp == nullptr) continue;
    add(smp, sizeof *smp);
    add(smp->data, (size_t(smp->length) + 1) * sizeof(int16_t));
  }
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::snprintf(gPath, sizeof gPath, "/tmp/mg-s3m-load-fuzzer-%ld.s3m", static_cast<long>(getpid()));
  std::atexit([] { std::remove(gPath); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  std::FILE* f = std::fopen(gPath, "wb");
  if (f == nullptr) return 0;
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return 0;

  static const uint8_t kNothing = 0;
  Loaded memory, file;
  Load(memory, size == 0 ? &kNothing : data, static_cast<uint32_t>(size), MUSIC_FROM_MEMORY);
  Load(file, gPath, 0, MUSIC_FROM_FILE);
  if (memory.result != file.result || memory.report.failure != file.report.failure ||
      std::strcmp(memory.report.message, file.report.message) != 0)
    __builtin_trap();
  if (memory.result == 0) return 0;
  if (Hash(*memory.song) != Hash(*file.song) || memory.report.heapBytes != file.report.heapBytes) __builtin_trap();

  Song& song = *memory.song;
  static int32_t mix[2 * 1024];
  for (int t = 0; t < kTicks; ++t) {
    if (PlayTick(song, 1)) break;
    uint32_t frames = static_cast<uint32_t>(song.tickFramesLeft);
    if (frames > 1024) frames = 1024;
    if (frames > 0) MixVoices(song, mix, frames);
  }
  return 0;
}
