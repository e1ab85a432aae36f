// Saved states along the render from the start, so that a seek runs on from
// the nearest one before its target instead of from the start: taken while
// seeks run through the song, at frames spaced evenly (the spacing doubles
// whenever the table is full, so it stays bounded), and at the first tick of
// each pass's second row. When a pass gets there in the state the one
// before got there in (the voices that can no longer be heard aside), the
// song repeats itself from there: later passes are that pass again, and a
// seek into one restores the point of the same place in it. (The second
// row: by then the notes the first row started sound alike in every pass,
// whatever the pass before left fading.)
#pragma once
#include <cstddef>
#include <cstdint>

#include "music/mgm_song.h"

namespace mgm {

// Points kept at most, besides the two last passes' starts, and the
// spacing they start at (in seconds of music).
constexpr uint32_t kMaxSeekPoints = 128;
constexpr uint64_t kFirstSeekPointSeconds = 10;

struct SeekPoint {
  uint64_t frame;  // of the render from the start
  SavedState* state;
};

struct SeekPoints {
  SeekPoint points[kMaxSeekPoints];  // by frame
  uint32_t count;
  uint64_t spacing;  // frames; every point's frame is a multiple of it
  // The last two passes' marks (their second row's first tick played);
  // `period` once the later came as the earlier did: from passStart[0] on
  // the song repeats every `period` frames. `rowOfPass` counts the rows of
  // the pass the seeks ran through, from 0 (2 when not known).
  SeekPoint passStart[2];
  uint32_t passStarts;
  uint64_t period;
  int32_t rowOfPass;
  SavedState* free[kMaxSeekPoints];  // room not in use
  uint32_t freeCount;
};

// Bytes a song's table takes (kept in its heap once a seek first runs).
size_t SeekPointBytes(const mgm_song& m);
// The table, made when first asked for; null when memory ran out.
SeekPoints* SongSeekPoints(mgm_song& m);

// Restores the point nearest before `goal` (at or below it) if it lies
// beyond `at`, the frame the song stands at (after a restart: 0); returns
// the frame the song then stands at. Only points the song reaches before
// its end with its passes as set are used.
uint64_t RestoreNearestPoint(mgm_song& m, uint64_t goal, uint64_t at);
// Runs the song on from frame `at` to `goal` as the blocks would (voices
// moved on, nothing mixed), keeping points on the way; returns the frame
// reached, short of `goal` only when the song ended. `ticks` counts the
// ticks played.
uint64_t RunThroughKeepingPoints(mgm_song& m, uint64_t at, uint64_t goal, uint64_t* ticks);

}  // namespace mgm
