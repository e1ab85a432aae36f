// xm-info FILE.xm: prints what the loader makes of a module (title,
// channels, orders, patterns, instruments and samples), or why it refused
// it (exit code 1).
#include <cstdio>

#include "music/loader.h"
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
  if (loaded)
    PrintSongInfo();
  else
    std::fprintf(stderr, "xm-info: %s: %s\n", argv[1], LoadModuleError());
  DestroySongHeap(heap);
  return loaded ? 0 : 1;
}
