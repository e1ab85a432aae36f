// Impulse Tracker's records beside the song model: what an IT instrument
// and sample hold beyond an XM one (the note map over 120 notes, three
// envelopes of 25 signed points, new-note actions, filter settings, the
// sample's C5 speed, global volume and sustain loop), the header's global
// settings and the song message. The loader fills them once (Song::formatData);
// nothing changes them while the song plays.
#pragma once
#include <cstdint>

namespace mgm {

struct Sample;

enum : uint8_t {
  IT_ENVELOPE_ON = 1,
  IT_ENVELOPE_LOOP = 2,
  IT_ENVELOPE_SUSTAIN = 4,
  IT_ENVELOPE_CARRY = 8,
  IT_ENVELOPE_FILTER = 0x80,  // the pitch envelope drives the filter
};

struct ItEnvelope {
  uint8_t flags;
  uint8_t points;  // 0 ... 25
  uint8_t loopStart, loopEnd;
  uint8_t sustainStart, sustainEnd;
  int8_t value[25];  // volume 0 ... 64, panning and pitch -32 ... 32
  uint16_t tick[25];
};

// New-note actions and duplicate checks, as the file stores them.
enum : uint8_t { IT_NNA_CUT = 0, IT_NNA_CONTINUE = 1, IT_NNA_OFF = 2, IT_NNA_FADE = 3 };
enum : uint8_t { IT_DCT_OFF = 0, IT_DCT_NOTE = 1, IT_DCT_SAMPLE = 2, IT_DCT_INSTRUMENT = 3 };
enum : uint8_t { IT_DCA_CUT = 0, IT_DCA_OFF = 1, IT_DCA_FADE = 2 };

struct ItInstrument {
  uint8_t nna, dct, dca;
  uint16_t fadeout;           // taken off the fade-out's 1024 each tick (the old layout's doubled)
  int8_t pitchPanSeparation;  // -32 ... 32
  uint8_t pitchPanCentre;     // note 0 ... 119
  uint8_t globalVolume;       // 0 ... 128
  uint8_t defaultPan;         // 0 ... 64; bit 7: not used
  uint8_t randomVolume;       // percent
  uint8_t randomPan;
  uint8_t filterCutoff;       // bit 7: used, low bits 0 ... 127
  uint8_t filterResonance;    // bit 7: used
  uint8_t noteMap[120][2];    // for each note: the note played, the sample (1 ..., 0 none)
  ItEnvelope volume, panning, pitch;
};

enum : uint8_t {
  IT_SAMPLE_DATA = 1,
  IT_SAMPLE_16BIT = 2,
  IT_SAMPLE_STEREO = 4,
  IT_SAMPLE_COMPRESSED = 8,
  IT_SAMPLE_LOOP = 16,
  IT_SAMPLE_SUSTAIN = 32,
  IT_SAMPLE_PINGPONG = 64,
  IT_SAMPLE_SUSTAIN_PINGPONG = 128,
};

struct ItSample {
  // The data with the sample's loop (or none); with a sustain loop, the
  // same data with that loop, played while the note is held (else null).
  Sample* looped;
  Sample* sustained;
  uint8_t flags;
  uint8_t globalVolume;  // 0 ... 64
  uint8_t volume;        // 0 ... 64
  uint8_t defaultPan;    // 0 ... 64; bit 7: used
  uint32_t c5Speed;      // Hz of C-5
  uint8_t vibratoSpeed, vibratoDepth, vibratoRate, vibratoType;
};

// Header flags.
enum : uint16_t {
  IT_STEREO = 1,
  IT_INSTRUMENTS = 4,
  IT_LINEAR_SLIDES = 8,
  IT_OLD_EFFECTS = 16,
  IT_LINK_G_MEMORY = 32,
};

struct ItModule {
  uint16_t flags;
  uint16_t special;
  uint16_t createdWith;    // Cwt/v, e.g. 0x0214
  uint16_t compatibleWith; // Cmwt
  uint8_t globalVolume;    // 0 ... 128
  uint8_t mixVolume;       // 0 ... 128
  uint8_t separation;      // 0 ... 128
  uint8_t pitchWheelDepth;
  uint8_t channelPan[64];  // 0 ... 64, 100 surround; bit 7: disabled
  uint8_t channelVolume[64];
  uint8_t songOrder[256];   // the song's order of each order of the file (Bxx names the file's)
  uint16_t numInstruments;  // of `instruments`; 0 in sample mode
  uint16_t numSamples;      // of `samples`
  ItInstrument* instruments;
  ItSample* samples;
  // The song message with its line ends as '\n', zero-terminated; null for none.
  char* message;
  // Zxx's parametered macro (SFx selects which; the file's own when it
  // embeds them, else the default: x = 0 sets the cutoff) and Z80 ... ZFF's.
  uint8_t parameteredMacro[16];  // the macro kind of SF0 ... SFF (0: cutoff, 1: resonance, 0xFF: none)
  uint8_t fixedMacro[128][2];    // kind (0 cutoff, 1 resonance, 0xFF none) and value of Z80 ... ZFF
};

}  // namespace mgm
