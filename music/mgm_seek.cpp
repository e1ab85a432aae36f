// Seeking in a song object: by time, exactly as rendering from the start
// gives it (the voices run without mixing), and by order and row; and the
// length of one pass.
#include <cmath>

#include "music/mgm_song.h"
#include "music/seek_points.h"
#include "music/sequencer.h"
#include "music/song_render.h"

namespace mgm {
namespace {

// Runs through the blocks before the one holding `frame`, mixing nothing:
// a tick at a time, so the cost follows the ticks, not the blocks.
void SkipBlocksTo(mgm_song& m, uint64_t frame) {
  // At other tempo factors the ticks take their lengths block by block.
  if (m.retimed) {
    while (!m.ended && (m.blockStart + m.blockFrames) / kSongBlock < frame / kSongBlock) SkipMarkedBlock(m);
    return;
  }
  // The last block before the target's is run through as a block, so the
  // state's tick marks are those of the render from the start.
  const uint64_t blockBefore = frame / kSongBlock * kSongBlock;
  const uint64_t target = blockBefore >= kSongBlock ? blockBefore - kSongBlock : 0;
  uint64_t at = m.blockStart + m.blockFrames;
  const auto lastBlock = [&] {
    while (!m.ended && (m.blockStart + m.blockFrames) / kSongBlock < frame / kSongBlock) SkipMarkedBlock(m);
  };
  if (m.ended || at >= target) {
    lastBlock();
    return;
  }
  // From the saved point nearest before the target, when it is nearer.
  at = RestoreNearestPoint(m, target, at);
  if (at < target) {
    at = RunThroughKeepingPoints(m, at, target, &m.seekTicks);
    if (at < target) m.ended = true;
  }
  // As the blocks would have left it: the last one run through ends here.
  m.blockStart = m.ended ? at / kSongBlock * kSongBlock : at;
  m.blockFrames = static_cast<uint32_t>(at - m.blockStart);
  m.blockUsed = m.blockFrames;
  MarkTickInProgress(m);
  lastBlock();
}

// To frame `frame` of the render from the start.
void SeekFrame(mgm_song& m, uint64_t frame) {
  if (!m.continuous || frame < m.blockStart) Restart(m);
  SkipBlocksTo(m, frame);
  if (frame >= m.blockStart + m.blockFrames && !m.ended) MixDecodedBlock(m);
  const uint64_t end = m.blockStart + m.blockFrames;
  m.blockUsed = static_cast<uint32_t>((frame < end ? frame : end) - m.blockStart);
  m.position = frame < end ? frame : end;
  m.positionFresh = true;
}

}  // namespace

// One run of the sequencer through the first pass, from the song's start,
// up to the measuring limit, timing alone (the rows' course and tick
// lengths, no sound): the frame where each row first starts, and the pass's
// length (-1 when it does not end within the limit). The song then goes on
// where it was.
void MeasureFirstPass(mgm_song& m) {
  if (m.measured) return;
  SaveState(m, m.initial[1]);
  LoadState(m, m.initial[0]);
  Song& s = m.song;
  const size_t rows = size_t(s.songLength) * 256;
  for (size_t i = 0; i < rows; ++i) m.rowFrames[i] = kNotReached;
  const uint64_t limit = kMeasureSeconds * m.rate;
  uint64_t frames = 0;
  bool ended = false;
  while (frames < limit) {
    const bool rowStart = s.tick == 0;
    if (PlayTimedTick(m, 1, true)) {
      ended = true;
      break;
    }
    if (rowStart && s.order >= 0 && s.order < s.songLength && s.row >= 0 && s.row < 256) {
      uint64_t& at = m.rowFrames[size_t(s.order) * 256 + size_t(s.row)];
      if (at == kNotReached) at = frames;
    }
    frames += static_cast<uint64_t>(s.tickFramesLeft > 0 ? s.tickFramesLeft : 1);
    s.tickFramesLeft = 0;
  }
  LoadState(m, m.initial[1]);
  m.duration = ended ? static_cast<double>(frames) / m.rate : -1;
  m.measured = true;
}

double SongDuration(mgm_song& m) {
  MeasureFirstPass(m);
  return m.duration;
}

}  // namespace mgm

using namespace mgm;

extern "C" {

int mgm_seek_seconds(mgm_song* song, double seconds) {
  if (song == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  song->lastError = MGM_ERROR_BAD_ARGUMENT;
  if (!(seconds >= 0)) return MGM_ERROR_BAD_ARGUMENT;
  mgm_song& m = *song;
  const double frame = std::floor(seconds * m.rate);
  // A seek runs on from here when it can, else from the start: at most a
  // day of music ahead of that.
  const uint64_t from = m.continuous && frame >= static_cast<double>(m.blockStart) ? m.blockStart : 0;
  if (frame - static_cast<double>(from) > static_cast<double>(kMeasureSeconds * m.rate)) return MGM_ERROR_BAD_ARGUMENT;
  m.lastError = MGM_OK;
  const auto target = static_cast<uint64_t>(frame);
  // Past the end of a song played once: ended, with nothing to run through.
  MeasureFirstPass(m);
  if (PassLimit(m.repeat) == 1 && m.duration >= 0 && m.continuous &&
      target > static_cast<uint64_t>(m.duration * m.rate + 0.5)) {
    m.ended = true;
    m.continuous = false;  // the voices are not where the end leaves them: seeks restart
    m.blockUsed = m.blockFrames;
    m.position = static_cast<uint64_t>(m.duration * m.rate + 0.5);
    return MGM_OK;
  }
  SeekFrame(m, target);
  return MGM_OK;
}

int mgm_seek_order(mgm_song* song, uint32_t order, uint32_t row) {
  if (song == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  // The order must be in the song and the row in its pattern (row 0, where
  // the order starts, even in a pattern a damaged file left without rows).
  const Song& at = song->song;
  const bool inside = order < at.songLength &&
                      (row == 0 || (at.patterns != nullptr && at.orderTable[order] < at.numPatterns &&
                                    row < at.patterns[at.orderTable[order]].rows));
  song->lastError = inside ? MGM_OK : MGM_ERROR_BAD_ARGUMENT;
  if (!inside) return MGM_ERROR_BAD_ARGUMENT;
  // Where the row first starts in the first pass, from the map.
  MeasureFirstPass(*song);
  const uint64_t frames = row < 256 ? song->rowFrames[size_t(order) * 256 + row] : kNotReached;
  Restart(*song);
  if (frames != kNotReached) {
    SeekFrame(*song, frames);
    return MGM_OK;
  }
  // Never reached by playing: a jump there from the song's start.
  Song& s = song->song;
  s.nextOrder.store(static_cast<int32_t>(order), std::memory_order_relaxed);
  s.nextRow.store(static_cast<int32_t>(row), std::memory_order_relaxed);
  song->continuous = false;
  song->plainCourse = false;  // off the render from the start: no points kept
  return MGM_OK;
}

}  // extern "C"
