// How long the loaded song plays, found by running its sequencer without
// mixing: tick lengths depend only on the rows, never on the voices, so
// this is exactly the length the player renders.
#pragma once
#include <cstdint>

namespace mgm {

struct Song;

// Output frames (48000 a second) of `passes` passes (at least 1) of the
// song, from its current position; at most `maxFrames`. The song
// moves on as it would when played: load it again to play it.
uint64_t MeasureSongFrames(Song& song, uint32_t passes, uint64_t maxFrames);

}  // namespace mgm
