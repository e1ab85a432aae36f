// Turns the song into voice parameters, one tick at a time.
#pragma once
#include <cstdint>

struct Channel;
struct Instrument;
struct Sample;

// tickFrames = 120000 / bpm (120000 for 0).
void SetTickFrames(uint32_t bpm);
// One tick; true when the song has ended in play-once mode.
bool PlayTick(bool playOnce);
void ProcessRow();
void ProcessTick();
// The instrument of the channel's sounding note (never null), and the
// sample that the latched note plays on it (the empty sample for none).
const Instrument* NoteInstrument(const Channel* channel);
Sample* NoteSample(const Channel* channel, const Instrument* instrument);
void UpdateVoice(Channel* channel, const Sample* sample, const Instrument* instrument);
int32_t AmigaPeriod(int32_t note, const Sample* sample);
