// Effect commands and the volume column: what each does to its channel on a
// row's first tick (row action) and on the row's later ticks (tick action).
#pragma once
#include <cstdint>

namespace mgm {

struct Cell;
struct Channel;
struct Instrument;
struct Sample;
struct Song;

// What an action works on besides its channel.
struct EffectContext {
  Song* song;
  Channel* channel;
  // The channel's sample and instrument of this tick (never null); a delayed
  // note's start and a sample offset beyond the end change them.
  Sample* sample;
  const Instrument* instrument;
  const Cell* cell;
  // The channel's values at the row start, put back by the note delay.
  int32_t savedPeriod;
  int32_t savedVolume;
  int32_t savedPanning;
  // Set by a position jump, shared by the channels of one row.
  bool* rowJumped;
};

// The cell's effect on tick 0 (effects 1 ... 33) and on ticks >= 1
// (effects 0 ... 29); other numbers do nothing.
void RunRowEffect(EffectContext& context);
void RunTickEffect(EffectContext& context);

// Of the row action, only the effects that decide the song's course and
// timing: Bxx, Dxx, Fxx, E6x and EEx.
void RunRowTimingEffect(EffectContext& context);

// The volume-column byte on tick 0 and on ticks >= 1.
void RunVolumeColumnRow(Channel* channel, uint8_t volume);
void RunVolumeColumnTick(const Song& song, Channel* channel, uint8_t volume);

// The multi-retrigger's volume change selected by x (0 ... 15); not clamped.
int32_t RetriggerVolume(uint32_t x, int32_t volume);

// One step of the vibrato and tremolo oscillator: the value at *position
// scaled by depth, then the position advanced by speed (mod 64).
// Waveforms: 0 sine, 1 ramp down, 2 and 3 square.
int32_t Oscillate(uint8_t* position, uint32_t speed, uint32_t depth, uint32_t waveform);

// Vibrato and tremolo positions back to 0, unless their control nibble
// asks to keep them (4 or more); the tremor starts a new cycle.
void ResetOscillatorPositions(Channel* channel);

// a + b kept within the int32 range (stored volumes, periods and panning are
// not limited, but must never overflow).
int32_t AddSaturated(int32_t a, int64_t b);

}  // namespace mgm
