// Seeking in a song object: by time, exactly as rendering from the start
// gives it (the voices run without mixing), and by order and row; and the
// length of one pass.
#include <cmath>

#include "music/mgm_song.h"
#include "music/sequencer.h"
#include "music/song_length.h"

namespace mgm {
namespace {

// Runs through the blocks before the one holding `frame`, mixing nothing.
void SkipBlocksTo(mgm_song& m, uint64_t frame) {
  while (!m.ended && (m.blockStart + m.blockFrames) / kSongBlock < frame / kSongBlock) SkipNextBlock(m);
}

// To frame `frame` of the render from the start.
void SeekFrame(mgm_song& m, uint64_t frame) {
  if (!m.continuous || frame < m.blockStart) Restart(m);
  SkipBlocksTo(m, frame);
  if (frame >= m.blockStart + m.blockFrames && !m.ended) MixDecodedBlock(m);
  const uint64_t end = m.blockStart + m.blockFrames;
  m.blockUsed = static_cast<uint32_t>((frame < end ? frame : end) - m.blockStart);
  m.position = frame < end ? frame : end;
}

}  // namespace

double SongDuration(mgm_song& m) {
  if (m.duration >= 0) return m.duration;
  SaveState(m, m.initial[1]);
  LoadState(m, m.initial[0]);
  const uint64_t frames = MeasureSongFrames(m.song, 1, kMeasureSeconds * m.rate);
  LoadState(m, m.initial[1]);
  m.duration = static_cast<double>(frames) / m.rate;
  return m.duration;
}

}  // namespace mgm

using namespace mgm;

extern "C" {

int mgm_seek_seconds(mgm_song* song, double seconds) {
  if (song == nullptr || !(seconds >= 0) || seconds > 1e9) return MGM_ERROR_BAD_ARGUMENT;
  SeekFrame(*song, static_cast<uint64_t>(std::floor(seconds * song->rate)));
  return MGM_OK;
}

int mgm_seek_order(mgm_song* song, uint32_t order, uint32_t row) {
  if (song == nullptr || order >= song->song.songLength) return MGM_ERROR_BAD_ARGUMENT;
  // Where the row first starts in the first pass: the sequencer alone.
  Restart(*song);
  Song& s = song->song;
  uint64_t frames = 0;
  bool found = false;
  const uint64_t limit = kMeasureSeconds * song->rate;
  while (frames < limit) {
    const bool rowStart = s.tick == 0;
    if (PlayTick(s, 1)) break;
    if (rowStart && s.order == static_cast<int32_t>(order) && s.row == static_cast<int32_t>(row)) {
      found = true;
      break;
    }
    frames += static_cast<uint64_t>(s.tickFramesLeft);
    s.tickFramesLeft = 0;
  }
  Restart(*song);
  if (found) {
    SeekFrame(*song, frames);
    return MGM_OK;
  }
  // Never reached by playing: a jump there from the song's start.
  s.nextOrder.store(static_cast<int32_t>(order), std::memory_order_relaxed);
  s.nextRow.store(static_cast<int32_t>(row), std::memory_order_relaxed);
  song->continuous = false;
  return MGM_OK;
}

}  // extern "C"
