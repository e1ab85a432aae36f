// The playing state of an Impulse Tracker song: per pattern channel and
// per voice, beside the song's Voice array (voice i's state is voice[i]).
// One block, saved and restored whole with the song for seeking.
#pragma once
#include <cstdint>

#include "music/mix/voice_filter.h"

namespace mgm {

// Voices an IT song mixes at most: its channels' notes and the notes that
// new-note actions leave sounding. When all are taken, the background voice
// heard least (its volume now, then the oldest) yields to the new note.
constexpr int32_t kItVoiceLimit = 256;

struct ItEnvelopeState {
  int32_t tick;   // ticks since the note started, within the loops
  int32_t value;  // 16.16 the value now
};

struct ItVoiceState {
  uint8_t channel;
  uint8_t foreground;  // its channel's current note
  uint8_t note;        // the note sounded (after the note map), 0 ... 119
  uint8_t patternNote; // the note of the cell, for the duplicate check
  uint8_t instrument;  // from 1; 0 none (sample mode)
  uint8_t sample;      // from 1
  uint8_t keyOff;      // released: sustain loops end
  uint8_t fading;      // the fade-out runs
  uint8_t nna;
  uint8_t swingVolume; // percent of the note's volume the volume swing left
  int16_t swingPan;    // added to the pan, -64 ... 64
  int32_t fadeout;     // 1024 ... 0
  uint32_t age;        // the voices' start counter when it started
  uint8_t dying;       // cut: heard down to silence, then freed
  uint8_t noteVolume;  // 0 ... 64
  uint8_t channelVolume;
  uint8_t pan;         // 0 ... 64
  int32_t frequency;   // Hz before the pitch envelope
  ItEnvelopeState volumeEnvelope, panEnvelope, pitchEnvelope;
  uint8_t cutoff, resonance;  // 0 ... 127, 0xFF none
  uint8_t autoVibratoPos;
  int32_t autoVibratoDepth;  // the sample's vibrato depth reached, x 256
  VoiceFilter filter;  // heard while the cutoff is below 127, a resonance or the filter envelope is set
};

struct ItChannelState {
  int16_t voice;        // foreground voice, -1 none
  uint8_t note;         // note of the last cell note, 0 ... 119
  uint8_t instrument;   // last instrument number, from 1
  uint8_t sample;       // the sample the last note played, from 1
  uint8_t volume;       // note volume 0 ... 64
  uint8_t channelVolume;  // 0 ... 64
  uint8_t pan;          // 0 ... 64
  uint8_t surround;
  uint8_t nnaOverride;  // 0xFF none, else S73 ... S76's NNA
  uint8_t volEnvOn, panEnvOn, pitchEnvOn;  // 0xFF as the instrument says, else S77 ... S7C
  int32_t frequency;    // Hz the note plays at before vibrato and arpeggio
  int32_t targetFrequency;  // tone portamento's
  int32_t frequencyDelta;   // this tick's vibrato
  int32_t volumeDelta;      // this tick's tremolo / tremor
  int32_t panDelta;         // this tick's panbrello
  uint8_t arpeggioNote;     // semitones above the note this tick
  // Effect memories.
  uint8_t volSlide, portaSlide, tonePorta, offset, offsetHigh, channelVolSlide, panSlide, globalVolSlide;
  uint8_t tempoSlide, retrig, tremor, arpeggio;
  uint8_t vibratoSpeed, vibratoDepth, vibratoWave, vibratoPos;
  uint8_t tremoloSpeed, tremoloDepth, tremoloWave, tremoloPos;
  uint8_t panbrelloSpeed, panbrelloDepth, panbrelloWave, panbrelloPos;
  uint8_t volColumnSlide, volColumnPorta;
  uint8_t retrigCount, tremorCount, tremorOn;
  uint8_t loopRow, loopCount;
  uint8_t cutTick, delayTick;  // 0xFF none
  uint8_t midiMacro;        // SFx: the parametered macro Zxx uses
  uint8_t lastNoteCell;     // the delayed cell waits
  uint8_t cutoff, resonance;  // 0 ... 127 (Zxx, the instrument's), 0xFF none
};

struct ItPlayState {
  uint32_t random;     // the song's seeded generator (swing, random waveforms)
  uint32_t voiceStarts;
  uint8_t patternDelay;   // SEx rows still to repeat
  uint8_t patternDelaySet;
  uint8_t tempoSlideDown, tempoSlideUp;
  ItChannelState channel[64];
  ItVoiceState voice[kItVoiceLimit];
};

}  // namespace mgm
