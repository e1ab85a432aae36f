// xm-info FILE.xm: prints what the loader makes of a module (title,
// channels, orders, patterns, instruments and samples) and how long one
// pass of the song plays, or why it refused it (exit code 1).
#include <cstdio>

#include "music/loader.h"
#include "music/song_length.h"
#include "music/song.h"
#include "music/source.h"
#include "platform/memory.h"
#include "tools/common/song_info.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xm-info FILE.xm\n");
    return 2;
  }
  SongHeap* heap = CreateSongHeap();
  if (heap == nullptr) {
    std::fprintf(stderr, "xm-info: out of memory\n");
    return 1;
  }
  PrepareSource(argv[1], 0, MUSIC_FROM_FILE);
  const int loaded = LoadModule(heap);
  CloseSource();
  if (loaded) {
    PrintSongInfo();
    // The sequencer alone, without mixing (the song moves on, and is not
    // played after this).
    constexpr uint64_t kRate = 48000, kCap = uint64_t{30} * 60 * kRate;
    const uint64_t frames = MeasureSongFrames(1, kCap);
    const uint64_t ms = (frames * 1000 + kRate / 2) / kRate;
    std::printf("length: %s%llu:%02llu.%03llu (%llu frames at 48000 Hz; the sequencer run without mixing)\n",
                frames >= kCap ? "more than " : "", static_cast<unsigned long long>(ms / 60000),
                static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000),
                static_cast<unsigned long long>(frames));
  } else {
    std::fprintf(stderr, "xm-info: %s: %s\n", argv[1], LoadModuleError());
  }
  DestroySongHeap(heap);
  return loaded ? 0 : 1;
}
