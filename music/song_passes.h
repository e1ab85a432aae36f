// Where one pass of the song ends: at a row start that goes past the last
// order, or to a row already played in this pass (a jump or break back, as
// songs that loop by themselves do). While a pattern loop runs (a channel's
// loop count is above 0) rows played again are its repeats, no end; a loop
// that can never finish ends the pass at the first row played again once
// its loop state comes round again (or after very many repeats). The record
// lives in the song heap (SongPassBytes at load).
#pragma once
#include <cstddef>
#include <cstdint>

namespace mgm {

struct Song;

// Heap bytes the record needs for a song of `songLength` orders.
std::size_t SongPassBytes(uint32_t songLength);
// Points the record at `memory` (SongPassBytes long) and starts the first
// pass; null leaves the song without a record (only a wrap ends a pass).
void AttachSongPasses(Song& song, void* memory);
// Forgets the rows played: a new pass begins.
void BeginPass(Song& song);
// True when a row start at (order, row) ends the current pass; `wrapped`
// says the position came from going past the last order.
bool PassEndsAt(Song& song, int32_t order, int32_t row, bool wrapped);
// Records the row as played in this pass.
void MarkRowPlayed(Song& song, int32_t order, int32_t row);

}  // namespace mgm
