// ScreamTracker 3's playback rules: its commands A ... Z with their shared
// memory, its periods from each sample's C2 speed, and its limits.
#pragma once
#include <cstdint>

namespace mgm {

struct FormatRules;

// The period of note `note` (0 = C-0, 12 per octave) for a sample whose
// middle C (C-4) plays at `middleCRate` Hz: 8363 x 16 x the Amiga period of
// the semitone, halved per octave, over the rate, truncated as ST3 does:
// its periods are quarters of the Amiga's, so the frequency is 14317456 /
// period (C-4 at 8363 Hz: 1712).
int32_t S3mNotePeriod(uint32_t note, uint32_t middleCRate);

extern const FormatRules kS3mRules;

}  // namespace mgm
