// libFuzzer: any bytes as a module image in memory. The loader rejects them
// or builds a song; either way nothing is read outside the image and
// everything is released again.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "music/player.h"
#include "music/player_state.h"
#include "tests/support/player_pump.h"

using namespace mgm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  if (LoadPlayerSong(data, static_cast<uint32_t>(size), MUSIC_FROM_MEMORY)) {
    if (std::strlen(GetMusicTitle()) > 20) __builtin_trap();
  }
  StopMusic();
  if (GetMusicTitle()[0] != '\0' || gPlayer.song.load() != nullptr) __builtin_trap();
  return 0;
}
