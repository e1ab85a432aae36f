/*
 * Sums whole tick lengths until PlayTick reports the end or the cap is reached.
 */
#include "music/song_length.h"

#include "music/sequencer.h"
#include "music/song.h"

namespace mgm {

uint64_t MeasureSongFrames(Song& song, uint32_t passes, uint64_t maxFrames) {
  if (passes == 0) passes = 1;
  uint64_t frames = 0;
  while (frames < maxFrames) {
    if (song.tickFramesLeft <= 0 && PlayTick(song, passes)) break;
    // Counts at least 1, so the loop ends even on empty ticks.
    frames += static_cast<uint64_t>(song.tickFramesLeft > 0 ? song.tickFramesLeft : 1);
    song.tickFramesLeft = 0;
  }
  return frames < maxFrames ? frames : maxFrames;
}

}  // namespace mgm
