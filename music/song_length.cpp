#include "music/song_length.h"

#include "music/sequencer.h"
#include "music/song.h"

uint64_t MeasureSongFrames(uint32_t passes, uint64_t maxFrames) {
  if (passes == 0) passes = 1;
  uint64_t frames = 0;
  while (frames < maxFrames) {
    if (gSong.tickFramesLeft <= 0 && PlayTick(passes)) break;
    frames += static_cast<uint64_t>(gSong.tickFramesLeft > 0 ? gSong.tickFramesLeft : 1);
    gSong.tickFramesLeft = 0;
  }
  return frames < maxFrames ? frames : maxFrames;
}
