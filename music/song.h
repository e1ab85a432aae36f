// The loaded module and its playback state.
#pragma once
#include <atomic>
#include <cstdint>

namespace mgm {

struct FormatRules;

struct Cell {
  uint8_t note;        // 0 none, 1 ... 96 notes, 97 key off
  uint8_t instrument;  // 0 none, otherwise 1 ... numInstruments
  uint8_t volume;      // the volume-column byte
  uint8_t effect;
  uint8_t param;
};
static_assert(sizeof(Cell) == 5);

struct Pattern {
  uint16_t rows;
  uint16_t packedSize;  // as stored, or 0 for a blank pattern
  Cell* cells;          // rows x numChannels, row by row; null when stored empty
};

struct EnvelopePoint {
  uint16_t x;
  uint16_t y;
};

struct Sample;
struct MixControls;
struct VoiceFilter;

// Samples an instrument holds at most: FT2 writes up to 16, other XM
// writers up to 32.
constexpr int kMaxInstrumentSamples = 32;

struct Instrument {
  Sample* samples[kMaxInstrumentSamples];  // null beyond the instrument's sample count
  uint8_t keymap[96];   // sample number for each note
  EnvelopePoint volEnvelope[12];
  EnvelopePoint panEnvelope[12];
  uint8_t numVolPoints;
  uint8_t numPanPoints;
  uint8_t volSustain;
  uint8_t volLoopStart;
  uint8_t volLoopEnd;
  uint8_t panSustain;
  uint8_t panLoopStart;
  uint8_t panLoopEnd;
  uint8_t volType;  // bit 0 on, bit 1 sustain, bit 2 loop
  uint8_t panType;
  uint8_t vibType;
  uint8_t vibSweep;
  uint8_t vibDepth;
  uint8_t vibRate;
  uint16_t fadeout;  // twice the file's value
  char name[22];     // as stored (the queries make it text)
};

// Header and 16-bit data in one allocation; data holds length + 3 values,
// data[loopStart + loopLength] being the guard value the mixer reads.
struct Sample {
  int32_t length;  // in samples
  int32_t loopStart;
  int32_t loopLength;
  uint8_t volume;
  int8_t finetune;
  uint8_t is16Bit;
  uint8_t panning;
  int8_t relativeNote;
  uint8_t packing;   // the reserved byte; 0xAD for 4-bit packed data
  uint8_t loopType;  // 0 none, 1 forward, 2 ping-pong
  // Every value the mixer may read (the length + 3 held) is at most
  // 2^(15 - peakHeadroom) in magnitude; 0 (full scale) where not measured.
  uint8_t peakHeadroom;
  char name[22];  // as stored (the queries make it text)
  uint32_t middleCRate;  // S3M: the rate of middle C (C2 speed), in Hz; 0 elsewhere
  int16_t data[];
};

// Update flags a channel collects during a tick.
enum : uint8_t {
  UPDATE_PITCH = 1,
  UPDATE_VOLUME = 2,
  UPDATE_PANNING = 4,
  UPDATE_TRIGGER = 8,
};

struct Voice {
  int32_t volume;  // 0 ... 127
  int32_t panning;  // 0 ... 255
  uint32_t startOffset;
  int32_t targetRight;
  int32_t targetLeft;
  uint32_t position;
  uint64_t step;  // 32.32 samples per output frame
  uint32_t rampKey;
  int32_t rampStepRight;
  int32_t rampStepLeft;
  const Sample* sample;  // null while idle
  uint32_t positionFraction;
  int32_t currentRight;  // applied volumes in 1/128 units
  int32_t currentLeft;
  uint16_t rampFrames;
  uint8_t backward;
  // The channel it sounds for, counted from its pair's (voices 2c and
  // 2c + 1 are channel c's): 0 but where a format's voices go to any
  // channel (IT's pool, song.extraVoices).
  int8_t channelFromPair;
  // The resonant filter it plays through (mix/voice_filter.h), or null.
  VoiceFilter* filter;
};

struct Channel {
  uint8_t note;  // latched note 0 ... 95
  uint8_t flags;
  uint8_t instrument;  // latched instrument index from 0
  // The instrument of the note that plays (its envelopes, fade-out and
  // vibrato): the latched one as of the last note; an instrument number
  // alone only chooses the next note's instrument.
  uint8_t noteInstrument;
  Voice* voice;
  int32_t period;
  int32_t volume;
  int32_t volumeDelta;
  int32_t periodDelta;
  int32_t panning;
  int32_t volEnvTick;
  int32_t volEnvPoint;
  int32_t volEnvSlope;
  int32_t panEnvTick;
  int32_t panEnvPoint;
  int32_t panEnvSlope;
  int32_t autoVibSweep;
  int32_t autoVibPos;
  uint8_t keyOff;
  uint8_t volEnvDone;
  uint8_t panEnvDone;
  int32_t volEnvValue;  // 16.16
  int32_t volEnvLevel;  // 0 ... 64
  int32_t fadeoutVolume;  // 0 ... 65536
  int32_t panEnvValue;  // 16.16
  int32_t panEnvLevel;  // 0 ... 64, 32 centre
  int32_t notePeriod;
  int32_t sampleOffsetMemory;
  int32_t portaTarget;
  uint8_t loopCount;
  int32_t loopRow;
  uint8_t effectiveNote;
  uint8_t lastEffect;
  uint8_t portaMemory;
  uint8_t xfinePortaDownMemory;
  uint8_t xfinePortaUpMemory;
  uint8_t volSlideMemory;
  uint8_t panSlideMemory;
  uint8_t retrigVolume;
  uint8_t retrigInterval;
  uint8_t tonePortaSpeed;
  uint8_t vibratoPos;
  uint8_t vibratoSpeed;
  uint8_t vibratoDepth;
  uint8_t tremoloPos;
  uint8_t tremoloSpeed;
  uint8_t tremoloDepth;
  uint8_t tremorCount;  // bit 7: sounding; low bits: ticks left in the phase
  uint8_t tremorOn;
  uint8_t tremorOff;
  uint8_t tremorMuted;  // the last tremor tick was silent
  uint8_t waveControl;  // low nibble vibrato, high nibble tremolo
  uint8_t fineVolSlideUpMemory;
  uint8_t fineVolSlideDownMemory;
  uint8_t finePortaUpMemory;
  uint8_t finePortaDownMemory;
  int32_t vibratoDelta;  // the vibrato's offset on its last step
  int32_t noteFinetune;  // the sounding note's finetune: its sample's, or E5x's
  uint8_t retrigTicks;  // ticks Rxy has counted since its last retrigger or note
  uint8_t periodSilenced;  // an Amiga portamento up went past the smallest period
  int32_t tremoloDelta;  // the tremolo's offset on its last step
  // S3M: the C2 speed the channel's notes take, the vibrato's finer depth
  // (U) and the ticks since the last retrigger.
  uint32_t middleCRate;
  uint8_t vibratoFine;
  uint8_t retrigCount;
  // Amiga formats: whether tone portamento moves by semitones (glissando).
  uint8_t glissando;
};

struct Song {
  Pattern* patterns;
  Instrument* instruments;
  int32_t tickFramesLeft;
  int32_t globalVolume;
  int32_t tick;
  int32_t speed;
  int32_t order;
  int32_t row;
  int32_t patternDelayTicks;
  // Pending position, taken at the next row start; -1 for none. The host
  // writes them too (JumpToOrder), hence atomic.
  std::atomic<int32_t> nextOrder;
  std::atomic<int32_t> nextRow;
  int32_t numChannels;
  Voice* voices;      // two per channel
  Channel* channels;  // one per channel
  int32_t tickFrames;
  // The module header's bytes 64 ... 335, as stored (numPatterns raised to
  // cover the order table).
  uint16_t songLength;
  uint16_t restartPosition;
  uint8_t fileChannels;
  uint8_t globalVolumeSlideMemory;
  uint16_t numPatterns;
  uint16_t numInstruments;
  uint16_t flags;  // bit 0: linear frequency table
  uint16_t defaultTempo;
  uint16_t defaultBpm;
  uint8_t orderTable[256];
  // The row the next pattern starts at when this one runs out: where the
  // last pattern loop jumped to in it, else 0 (FT2 keeps it so).
  int32_t breakRow;
  // The current pass (song_passes.h): the rows it played, eight words of
  // bits per order position, in the song heap (null for a song without
  // them: then only a wrap ends a pass); the rows pattern loops played
  // again, and the search for loop states that come round.
  uint32_t* playedRows;
  uint32_t loopRepeats;
  uint32_t loopStepsTaken;
  uint32_t loopStepsLimit;
  uint32_t loopStateKept;
  uint32_t passesDone;  // passes completed since the start
  uint8_t passEndCounted;  // the pending position ended the last of them
  // Set with a jump from outside (JumpToOrder): the next row start begins
  // a new pass instead of ending one.
  std::atomic<uint8_t> passRestart;
  // The module's title: at most 20 characters, zero-terminated.
  char title[24];
  // The tracker that wrote it (header bytes 38 ... 57), as stored.
  char tracker[20];
  // The song message (IT), lines ended by '\n', zero-terminated, in the
  // song heap; null for none.
  const char* message;
  // Output frames per second (0 means 48000): tick lengths and voice steps
  // follow it. tickFrames stays in frames at 48000; each tick's length at
  // this rate carries the remainder of the ones before, so a song lasts as
  // long in seconds at every rate.
  uint32_t outputRate;
  uint32_t tickRemainder;
  int32_t bpm;  // the tempo tickFrames was last set from
  // Bit c: channel c is not heard: its voices are mixed into muteScratch
  // (room for 1024 frames, or null: no muting), so unmuting it brings back
  // exactly the sound it would have made.
  uint64_t mutedChannels;
  int32_t* muteScratch;
  // The rules of the song's format (format_rules.h), named by its loader;
  // null for XM, which the sequencer's own steps play.
  const FormatRules* rules;
  // Voices beyond two per channel (IT's new-note actions leave notes
  // sounding), each naming its channel (Voice::channelFromPair); 0 for most.
  int32_t extraVoices;
  // What a format's rules keep of the file besides the common model (in the
  // song heap; IT: it_module.h), read only while playing, and its playing
  // state, saved and restored with the song's for seeking (IT:
  // it_play_state.h); null for none.
  const void* formatData;
  void* formatState;
  uint32_t formatStateBytes;
  // Render controls the decoding interface sets (mix/mix_resample.h): the
  // interpolation and the channels' volumes; null for the mixer's own
  // linear path at full volume.
  const MixControls* mixControls;
};

// The empty sample that stands in wherever an instrument has none (shared
// by every song; nothing writes to it).
extern Sample* const gEmptySample;

}  // namespace mgm
