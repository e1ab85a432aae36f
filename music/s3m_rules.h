// ScreamTracker 3's playback rules: its commands A ... Z with their shared
// memory, its periods from each sample's C2 speed, and its limits.
#pragma once
#include <cstdint>

namespace mgm {

struct FormatRules;

// The period of note `note` (0 = C-0, 12 per octave) for a sample whose
// middle C (C-4) plays at `middleCRate` Hz: 8363 x 16 x the Amiga period of
// the semitone, halved per octave, over the rate. Periods count in quarters
// of the Amiga's, so the frequency is 14317456 / period.
int32_t S3mNotePeriod(uint32_t note, uint32_t middleCRate);

extern const FormatRules kS3mRules;

}  // namespace mgm
