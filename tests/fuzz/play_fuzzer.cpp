// libFuzzer: load and render with host operations driven by the input.
//
// Input: one flags byte (bit 0 play once, bit 1 start paused), one count
// byte n (n mod 33 operations follow), the operation bytes, then the module
// image. Each operation byte is a kind (high 3 bits) and an argument (low 5
// bits). Rendering is offline (LoadPlayerSong and RenderBlock, no device or
// thread) and bounded: at most kMaxBlocks blocks per input (about 5.5 s of
// music), so a hang shows as a libFuzzer timeout.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "music/player.h"
#include "music/player_state.h"
#include "music/song.h"
#include "tests/support/player_pump.h"

using namespace mgm;

namespace {

constexpr int kMaxBlocks = 256;

struct Run {
  const uint8_t* module;
  uint32_t moduleSize;
  uint32_t flags;
  bool loaded;
  int blocksLeft;
};

void Load(Run& run) {
  run.loaded = LoadPlayerSong(run.module, run.moduleSize, MUSIC_FROM_MEMORY | run.flags) != 0;
}

void Render(Run& run, int blocks) {
  for (int i = 0; i < blocks && run.loaded && run.blocksLeft > 0; ++i, --run.blocksLeft) {
    const uint32_t before = GetMusicTime();
    RenderBlock(gPlayer);
    // Time only moves on, by at most one block's 21 ms.
    const uint32_t after = GetMusicTime();
    if (after < before || after - before > 21) __builtin_trap();
  }
}

void CheckQueries(const Run& run) {
  (void)GetMusicLevels();
  const uint32_t position = GetMusicPosition();
  if (run.loaded && (position >> 16) >= 256) __builtin_trap();
  if (std::strlen(GetMusicTitle()) > 20) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > UINT32_MAX) return 0;
  const uint32_t flags = ((data[0] & 1) ? MUSIC_PLAY_ONCE : 0) | ((data[0] & 2) ? MUSIC_START_PAUSED : 0);
  size_t ops = data[1] % 33;
  if (ops > size - 2) ops = size - 2;
  const uint8_t* op = data + 2;
  Run run{op + ops, static_cast<uint32_t>(size - 2 - ops), flags, false, kMaxBlocks};

  SetMusicVolume(25);
  Load(run);
  for (size_t i = 0; i < ops; ++i) {
    const uint32_t arg = op[i] & 31;
    switch (op[i] >> 5) {
      case 0: Render(run, static_cast<int>(arg) + 1); break;
      case 1: PauseMusic(); Render(run, 1); break;
      case 2: ResumeMusic(); break;
      case 3: SetMusicVolume(arg); break;
      case 4: JumpToOrder(arg); break;
      case 5: JumpToOrder(arg * 2053u + 0x10000u * arg); break;  // beyond the song, high bits
      case 6: CheckQueries(run); break;
      default:  // stop, then start the same song again
        StopMusic();
        run.loaded = false;
        CheckQueries(run);
        Load(run);
        break;
    }
  }
  ResumeMusic();
  Render(run, 32);
  CheckQueries(run);
  StopMusic();
  if (GetMusicTitle()[0] != '\0' || GetMusicTime() != 0) __builtin_trap();
  return 0;
}
