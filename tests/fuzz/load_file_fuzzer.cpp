// libFuzzer: any bytes as a module file, read through the file source
// (seeks and short reads at the end of the file).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "music/player.h"
#include "music/player_state.h"
#include "tests/support/player_pump.h"

using namespace mgm;

namespace {
// One file per fuzzing process, written again for every input.
char gPath[64];
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::snprintf(gPath, sizeof gPath, "/tmp/mg-load-file-fuzzer-%ld.xm", static_cast<long>(getpid()));
  std::atexit([] { std::remove(gPath); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(gPath, "wb");
  if (f == nullptr) return 0;
  bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return 0;
  LoadPlayerSong(gPath, 0, MUSIC_FROM_FILE);
  StopMusic();
  if (gPlayer.song.load() != nullptr) __builtin_trap();
  return 0;
}
