// Seeking over the later ticks of a quiet row at once: a row whose later
// ticks change nothing but the voices' positions (no tick effect, no
// envelope moving, no fade-out, no auto-vibrato) has them run in one step.
#pragma once
#include <cstdint>

namespace mgm {

struct Song;

// Called right after the first of a row's later ticks has been played in
// full (its frames not yet run). When every channel's later ticks would
// leave it as that one did, and the row's ticks (the one just played and
// those left) end within `most` frames, moves the voices over them at once
// and leaves the song as the last tick of the row, run through, leaves it;
// returns the frames run, and adds the ticks skipped to `ticks`. Otherwise
// returns 0 and changes nothing. An XM's rows only (other formats: 0).
// `scratch`: as AdvanceVoices takes it.
uint64_t RunQuietRowRest(Song& song, int32_t* scratch, uint64_t most, uint64_t* ticks);

}  // namespace mgm
