// ProTracker's period table (amiga_periods.cpp): notes 0 ... 59 from C-0
// (period 1712 at finetune 0) to B-4, finetunes -8 ... 7 in eighths of a
// semitone.
#pragma once
#include <cstdint>

namespace mgm {

constexpr int32_t kAmigaNotes = 60;

// The period of a note (clamped to 0 ... 59) at a finetune (clamped to
// -8 ... 7).
int32_t AmigaNotePeriod(int32_t note, int32_t finetune);
// The first note, from the lowest, whose period at the finetune is at or
// below `period`: how ProTracker finds a stored period's note, and a
// sliding period's note for the arpeggio. 59 for a period below them all.
int32_t AmigaNoteAtOrBelow(int32_t period, int32_t finetune);

}  // namespace mgm
