// Saved states along the render from the start, so that a seek runs on from
// the nearest one before its target instead of from the start: taken while
// seeks run through the song, at frames spaced evenly (the spacing doubles
// whenever the table is full, so it stays bounded), and at the first tick of
// each pass's second and 65th rows (its marks). When a pass gets to a mark
// in the state the one before got there in (the voices that can no longer
// be heard aside), the song repeats itself from there: later passes are that
// pass again, and a seek into one restores the point of the same place in
// it. (By the second row the notes the first row started sound alike in
// every pass, whatever the pass before left fading; by the 65th, the notes
// of a song that plays one every few rows.)
#pragma once
#include <cstddef>
#include <cstdint>

#include "music/mgm_song.h"

namespace mgm {

// Points kept at most, besides the last two passes' marks, and the
// spacing they start at (in seconds of music); the rows the marks are at.
constexpr uint32_t kMaxSeekPoints = 128;
constexpr int32_t kPassMarkRows[2] = {1, 64};
constexpr uint64_t kFirstSeekPointSeconds = 10;

struct SeekPoint {
  uint64_t frame;  // of the render from the start
  SavedState* state;
};

struct SeekPoints {
  SeekPoint points[kMaxSeekPoints];  // by frame
  uint32_t count;
  uint64_t spacing;  // frames; every point's frame is a multiple of it
  // The last two passes' marks of each row (the row's first tick played);
  // `period` once a later one came as the earlier did: from `periodStart`
  // on the song repeats every `period` frames. `rowOfPass` counts the rows
  // of the pass the seeks ran through, from 0 (65 when not known).
  SeekPoint passMarks[2][2];
  uint32_t passMarkCount[2];
  const SeekPoint* periodStart;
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
