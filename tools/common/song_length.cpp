#include "tools/common/song_length.h"

#include "music/player.h"
#include "music/player_state.h"

uint64_t MeasureSongFrames(uint64_t maxFrames) {
  gPlayer.passLimit = 1;
  uint64_t frames = 0;
  while (frames < maxFrames) {
    RenderBlock();
    if (gPlayer.songEnded.load() != 0) return frames + gPlayer.endBlockFrames;
    frames += kBlockFrames;
  }
  return maxFrames;
}
