// Turns the song into voice parameters, one tick at a time.
#pragma once
#include <cstdint>

namespace mgm {

struct Cell;
struct Channel;
struct Instrument;
struct Sample;
struct Song;

// tickFrames = 120000 / bpm (120000 for 0).
void SetTickFrames(Song& song, uint32_t bpm);
// One tick; true when the song has ended: at the row start that would end
// pass number `passLimit` (song_passes.h; 0 plays on for ever, 1 is the
// play-once mode). song.passesDone counts the passes completed.
bool PlayTick(Song& song, uint32_t passLimit);
// PlayTick as the first pass is measured: only what decides the song's
// course and its ticks' lengths. A row start takes the pending position and
// runs the format's timing step (FormatRules::timeRow, XM's own for an XM)
// over the row; later ticks only count (or run the format's timeTick).
// Where the format has no timing step, every tick plays in full.
bool PlayTimingTick(Song& song, uint32_t passLimit);
void ProcessRow(Song& song);
void ProcessTick(Song& song);
// The instrument of the channel's sounding note (never null), and the
// sample that the latched note plays on it (the empty sample for none).
const Instrument* NoteInstrument(const Song& song, const Channel* channel);
Sample* NoteSample(const Channel* channel, const Instrument* instrument);
void UpdateVoice(Song& song, Channel* channel, const Sample* sample, const Instrument* instrument);
int32_t AmigaPeriod(int32_t note, const Sample* sample);
// The cells of the current row (one per channel), or null when its pattern
// stores none.
const Cell* CurrentRowCells(const Song& song);
// The voice step (32.32 samples per output frame) of a frequency in Hz.
uint64_t FrequencyStep(const Song& song, uint32_t frequency);
// The period of a note (0 = C-0) at a finetune (1/128 semitone) in the
// song's frequency table.
int32_t NotePeriod(const Song& song, int32_t note, int32_t finetune);
// The Amiga period of a note at a finetune (in 1/128 semitone) of its own.
int32_t AmigaPeriodAt(int32_t note, int32_t finetune);

}  // namespace mgm
