// Impulse Tracker's rules: how an IT's cells play, as Impulse Tracker 2.14
// plays them (its technical notes and manual, checked against xmp and
// openmpt123).
//
// Pitch is kept as a frequency in Hz: a note sounds at the sample's C5
// speed x 2^((note - 60) / 12). Linear slides move it by 1/768 octave per
// unit (Exx and Fxx by 4 x xx a tick, EFx and FFx by 4 x x once, EEx and
// FEx by x once); Amiga slides move the period 14317056 / frequency by the
// same units.
//
// Voices: each channel's note has a voice of the song's pool
// (kItVoiceLimit). A new note on a channel whose note still sounds does
// what its new-note action says (instrument mode; sample mode cuts): cut
// it, or leave it sounding in the background (continue), released (note
// off) or fading out (fade). The duplicate check then acts on the channel's
// background notes of the same instrument with the same note, sample or
// instrument. A voice that is cut ramps to silence in 128 frames before it
// is freed. The background voices are stepped (envelopes, fade-out) once a
// tick, after the last channel.
//
// Volume: note volume (0 ... 64) x channel volume (0 ... 64) x sample
// global volume (0 ... 64) x instrument global volume (0 ... 128) x global
// volume (0 ... 128) x volume envelope x fade-out x mixing volume (0 ...
// 128), of which the voice plays 0 ... 127. Panning 0 ... 64 (surround
// plays in the centre), moved by the panning envelope, pitch-pan
// separation, pan swing and panbrello, scaled by the header's separation;
// a mono song plays every voice in the centre.
//
// Memories: Dxx, Kxx and Lxx share one; Exx and Fxx one (with Gxx when the
// header links them); Hxx and Uxx their speed and depth; the volume
// column's slides one of their own, its pitch slides Exx/Fxx's (times 4),
// its portamento Gxx's. Old effects: vibrato skips the row's first tick and
// is twice as deep.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "music/format_rules.h"
#include "music/it_loader.h"
#include "music/it_module.h"
#include "music/it_play_state.h"
#include "music/sequencer.h"
#include "music/song.h"

namespace mgm {
namespace {

constexpr int64_t kOutputRate = 48000;
constexpr double kAmigaClock = 14317056.0;
constexpr uint8_t kNone = 0xFF;

// A quarter of the vibrato sine, 64 x sin(2 pi i / 256).
constexpr int8_t kQuarterSine[64] = {0,  2,  3,  5,  6,  8,  9,  11, 12, 14, 16, 17, 19, 20, 22, 23,
                                     24, 26, 27, 29, 30, 32, 33, 34, 36, 37, 38, 39, 41, 42, 43, 44,
                                     45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 56, 57, 58, 59,
                                     59, 60, 60, 61, 61, 62, 62, 62, 63, 63, 63, 64, 64, 64, 64, 64};
// The volume column's portamento speeds (g0 ... g9).
constexpr uint8_t kVolumeColumnPorta[10] = {0, 1, 4, 8, 16, 32, 64, 96, 128, 255};

enum Command : uint8_t {
  kSpeed = 1, kJump, kBreak, kVolSlide, kPortaDown, kPortaUp, kTonePorta, kVibrato, kTremor, kArpeggio,
  kVibratoVolSlide, kPortaVolSlide, kChannelVolume, kChannelVolSlide, kOffset, kPanSlide, kRetrig, kTremolo,
  kExtended, kTempo, kFineVibrato, kGlobalVolume, kGlobalVolSlide, kPanning, kPanbrello, kMacro
};

int32_t Clamp(int64_t value, int64_t low, int64_t high) {
  return static_cast<int32_t>(value < low ? low : (value > high ? high : value));
}

const ItModule& ModuleOf(const Song& song) { return *static_cast<const ItModule*>(song.formatData); }
ItPlayState& StateOf(Song& song) { return *static_cast<ItPlayState*>(song.formatState); }

// The song's own generator: the same arithmetic as the platform's rand().
uint32_t NextRandom(ItPlayState& state) {
  state.random = state.random * 214013u + 2531011u;
  return (state.random >> 16) & 0x7FFF;
}

// Waveforms at position 0 ... 255: sine, ramp down, square (0 or 64), random.
int32_t Waveform(ItPlayState& state, uint8_t wave, uint8_t position) {
  const uint32_t quarter = position & 63;
  switch (wave & 3) {
    case 0: {
      const int32_t v = kQuarterSine[(position & 64) ? 63 - quarter : quarter];
      return (position & 128) ? -v : v;
    }
    case 1: return 64 - (position >> 1);
    // IT's square lies above the axis (both peers play it so).
    case 2: return (position & 128) ? 0 : 64;
    default: return static_cast<int32_t>(NextRandom(state) & 127) - 64;
  }
}

double Exp2(double x) { return std::pow(2.0, x); }

int32_t NoteFrequency(uint32_t c5Speed, int32_t note) {
  const double f = std::nearbyint(static_cast<double>(c5Speed) * Exp2((note - 60) / 12.0));
  return f > 2147483647.0 ? INT32_MAX : f < 1 ? 1 : static_cast<int32_t>(f);
}

// The frequency moved up by `units` (1/768 octave each; negative: down).
int32_t SlideFrequency(const Song& song, int32_t frequency, int32_t units) {
  if (frequency <= 0) return frequency;
  double f;
  if (ModuleOf(song).flags & IT_LINEAR_SLIDES) {
    f = frequency * Exp2(units / 768.0);
  } else {
    const double period = kAmigaClock / frequency - units;
    f = period < 1 ? kAmigaClock : kAmigaClock / period;
  }
  f = std::nearbyint(f);
  return f > 2147483647.0 ? INT32_MAX : f < 1 ? 1 : static_cast<int32_t>(f);
}

// The frequency moved by `units` of 1/768 octave in either slide mode
// (arpeggio, the pitch envelope, a sample's vibrato).
int32_t ShiftFrequency(int32_t frequency, int32_t units) {
  const double f = std::nearbyint(frequency * Exp2(units / 768.0));
  return f > 2147483647.0 ? INT32_MAX : f < 1 ? 1 : static_cast<int32_t>(f);
}

const ItInstrument* InstrumentOf(const Song& song, uint32_t number) {
  const ItModule& it = ModuleOf(song);
  if (number == 0 || number > it.numInstruments) return nullptr;
  return &it.instruments[number - 1];
}

const ItSample* SampleOf(const Song& song, uint32_t number) {
  const ItModule& it = ModuleOf(song);
  if (number == 0 || number > it.numSamples || it.samples[number - 1].looped == nullptr) return nullptr;
  return &it.samples[number - 1];
}

int32_t ChannelIndex(const Song& song, const Channel* channel) { return static_cast<int32_t>(channel - song.channels); }

// ----------------------------------------------------------------- voices

void FreeVoice(Song& song, int32_t index) {
  ItPlayState& state = StateOf(song);
  Voice& v = song.voices[index];
  v.sample = nullptr;
  v.position = 0;
  v.positionFraction = 0;
  v.volume = 0;
  v.targetLeft = v.targetRight = 0;
  v.currentLeft = v.currentRight = 0;
  v.rampFrames = 0;
  v.filter = nullptr;
  ItVoiceState& vs = state.voice[index];
  if (vs.foreground && state.channel[vs.channel].voice == index) state.channel[vs.channel].voice = -1;
  vs = ItVoiceState{};
}

// Heard down to silence over the mixer's ramp, then freed.
void CutVoice(Song& song, int32_t index) {
  ItPlayState& state = StateOf(song);
  ItVoiceState& vs = state.voice[index];
  vs.dying = 1;
  Voice& v = song.voices[index];
  v.volume = 0;
  v.targetLeft = v.targetRight = 0;
}

void ReleaseVoice(Song& song, int32_t index) {
  ItVoiceState& vs = StateOf(song).voice[index];
  vs.keyOff = 1;
  const ItInstrument* in = InstrumentOf(song, vs.instrument);
  // Without a volume envelope, or with one that loops (it would never
  // end), the release fades.
  if (in != nullptr && (!(in->volume.flags & IT_ENVELOPE_ON) || (in->volume.flags & IT_ENVELOPE_LOOP))) vs.fading = 1;
  const ItSample* sample = SampleOf(song, vs.sample);
  if (sample != nullptr && song.voices[index].sample == sample->sustained) song.voices[index].sample = sample->looped;
}

// The voice of the pool a new note takes: a free one, else the background
// voice heard least (then the oldest); -1 when every voice is a channel's.
int32_t TakeVoice(Song& song) {
  ItPlayState& state = StateOf(song);
  int32_t best = -1;
  for (int32_t i = 0; i < kItVoiceLimit; ++i) {
    if (song.voices[i].sample == nullptr && !state.voice[i].dying && !state.voice[i].foreground) return i;
    if (state.voice[i].foreground) continue;
    if (best < 0 || song.voices[i].volume < song.voices[best].volume ||
        (song.voices[i].volume == song.voices[best].volume && state.voice[i].age < state.voice[best].age))
      best = i;
  }
  if (best >= 0) FreeVoice(song, best);
  return best;
}

// Applies a new-note action (or a past-note or duplicate action) to a voice.
void ApplyNoteAction(Song& song, int32_t index, uint32_t action) {
  ItVoiceState& vs = StateOf(song).voice[index];
  switch (action) {
    case IT_NNA_CUT: CutVoice(song, index); break;
    case IT_NNA_OFF: ReleaseVoice(song, index); break;
    case IT_NNA_FADE: vs.fading = 1; break;
    default: break;
  }
}

// ------------------------------------------------------------- envelopes

// The envelope's value at its tick (16.16), and the tick one step on:
// loops and sustain loops (while the note is held) go back to their start.
int32_t EnvelopeValue(const ItEnvelope& e, int32_t tick) {
  if (e.points == 0) return 0;
  int p = 0;
  while (p + 1 < e.points && e.tick[p + 1] <= tick) ++p;
  if (p + 1 >= e.points || tick <= e.tick[p]) return int32_t{e.value[p]} << 16;
  const int32_t span = e.tick[p + 1] - e.tick[p];
  const int64_t from = int64_t{e.value[p]} << 16, to = int64_t{e.value[p + 1]} << 16;
  return static_cast<int32_t>(from + (to - from) * (tick - e.tick[p]) / span);
}

// Steps the envelope; true once it has run past its last point.
bool StepEnvelope(const ItEnvelope& e, ItEnvelopeState& s, bool keyOff) {
  s.value = EnvelopeValue(e, s.tick);
  ++s.tick;
  if ((e.flags & IT_ENVELOPE_SUSTAIN) && !keyOff) {
    if (s.tick > e.tick[e.sustainEnd]) s.tick = e.tick[e.sustainStart];
  } else if (e.flags & IT_ENVELOPE_LOOP) {
    if (s.tick > e.tick[e.loopEnd]) s.tick = e.tick[e.loopStart];
  }
  return e.points > 0 && s.tick > e.tick[e.points - 1];
}

// ------------------------------------------------------- a voice's tick

// Steps a voice's envelopes and fade-out and sets what the mixer plays.
// For its channel's voice, `channel` gives this tick's pitch, volume and
// pan; a background voice plays on with what it had.
void PlayVoice(Song& song, int32_t index, const ItChannelState* channel) {
  const ItModule& it = ModuleOf(song);
  ItPlayState& state = StateOf(song);
  ItVoiceState& vs = state.voice[index];
  Voice& v = song.voices[index];
  if (v.sample == nullptr) return;
  if (vs.dying) {
    if (v.currentLeft == 0 && v.currentRight == 0 && v.rampFrames == 0) FreeVoice(song, index);
    return;
  }
  const ItInstrument* in = InstrumentOf(song, vs.instrument);
  const ItSample* sample = SampleOf(song, vs.sample);
  if (sample == nullptr) {
    CutVoice(song, index);
    return;
  }
  if (channel != nullptr) {
    vs.noteVolume = channel->volume;
    vs.channelVolume = channel->channelVolume;
    vs.pan = channel->pan;
    vs.frequency = channel->frequency;
  }
  bool cut = false;
  int64_t envelope = 64 << 16, panEnvelope = 0, pitchEnvelope = 0;
  int32_t filterModulation = 0;
  bool filterEnvelope = false;
  if (in != nullptr) {
    const bool volumeOn = channel != nullptr && channel->volEnvOn != kNone ? channel->volEnvOn : (in->volume.flags & IT_ENVELOPE_ON);
    const bool panOn = channel != nullptr && channel->panEnvOn != kNone ? channel->panEnvOn : (in->panning.flags & IT_ENVELOPE_ON);
    const bool pitchOn = channel != nullptr && channel->pitchEnvOn != kNone ? channel->pitchEnvOn : (in->pitch.flags & IT_ENVELOPE_ON);
    if (volumeOn) {
      const bool ended = StepEnvelope(in->volume, vs.volumeEnvelope, vs.keyOff);
      envelope = vs.volumeEnvelope.value;
      // At its end: silent notes are cut, released ones fade.
      if (ended && envelope == 0) cut = true;
      if (ended && vs.keyOff) vs.fading = 1;
    }
    if (panOn) {
      StepEnvelope(in->panning, vs.panEnvelope, vs.keyOff);
      panEnvelope = vs.panEnvelope.value;
    }
    if (pitchOn) {
      StepEnvelope(in->pitch, vs.pitchEnvelope, vs.keyOff);
      if (in->pitch.flags & IT_ENVELOPE_FILTER) {
        filterEnvelope = true;
        // -32 ... 32 scale the cutoff by 0 ... 1 (as both peers hear it).
        filterModulation = Clamp(((int64_t{vs.pitchEnvelope.value} * 4) >> 16) - 128, -256, 0);
      } else {
        pitchEnvelope = vs.pitchEnvelope.value;
      }
    }
  }
  if (vs.fading) {
    vs.fadeout -= in != nullptr ? in->fadeout : 1024;
    if (in == nullptr) vs.fadeout = 0;
    if (vs.fadeout <= 0) {
      vs.fadeout = 0;
      cut = true;
    }
  }
  if (cut) {
    CutVoice(song, index);
    return;
  }

  // Volume.
  int64_t volume = Clamp(int64_t{vs.noteVolume} + (channel != nullptr ? channel->volumeDelta : 0), 0, 64);
  volume = volume * vs.swingVolume / 100;
  volume *= vs.channelVolume;                                  // 2^12
  volume *= sample->globalVolume;                              // 2^18
  volume *= in != nullptr ? in->globalVolume : 128;            // 2^25
  volume *= Clamp(song.globalVolume, 0, 128);                  // 2^32
  volume = (volume * (envelope >> 10)) >> 12;                  // 2^32 (envelope 0 ... 64 << 6)
  volume = (volume * vs.fadeout) >> 10;                        // 2^32
  volume = (volume * it.mixVolume) >> 7;                       // 2^32
  v.volume = Clamp((volume * 127) >> 32, 0, 127);

  // Panning.
  int64_t pan = vs.pan;
  if (channel != nullptr && channel->surround) pan = 32;
  if (in != nullptr) pan += int64_t{vs.note - in->pitchPanCentre} * in->pitchPanSeparation / 8;
  pan += vs.swingPan;
  if (channel != nullptr) pan += channel->panDelta;
  pan = Clamp(pan, 0, 64);
  pan += ((panEnvelope >> 16) * (32 - (pan >= 32 ? pan - 32 : 32 - pan))) / 32;
  pan = Clamp(pan, 0, 64);
  if (!(it.flags & IT_STEREO)) pan = 32;
  pan = 32 + (pan - 32) * it.separation / 128;
  v.panning = Clamp(pan * 4, 0, 255);
  v.targetRight = v.volume * v.panning / 255;
  v.targetLeft = v.volume * (255 - v.panning) / 255;

  // Pitch.
  int64_t frequency = vs.frequency;
  if (channel != nullptr) {
    if (channel->arpeggioNote != 0) frequency = ShiftFrequency(static_cast<int32_t>(frequency), 64 * channel->arpeggioNote);
    if (channel->frequencyDelta != 0) frequency = SlideFrequency(song, static_cast<int32_t>(frequency), channel->frequencyDelta);
  }
  if (pitchEnvelope != 0) frequency = ShiftFrequency(static_cast<int32_t>(frequency), static_cast<int32_t>((pitchEnvelope * 32) >> 16));
  // The sample's own vibrato: its depth grows by the rate each tick up to
  // the depth; 64 at full depth and wave is a semitone.
  if (sample->vibratoDepth != 0 && sample->vibratoSpeed != 0) {
    vs.autoVibratoDepth = Clamp(int64_t{vs.autoVibratoDepth} + sample->vibratoRate, 0, int64_t{sample->vibratoDepth} << 8);
    const int32_t wave = Waveform(state, sample->vibratoType, vs.autoVibratoPos);
    vs.autoVibratoPos = static_cast<uint8_t>(vs.autoVibratoPos + sample->vibratoSpeed);
    const int32_t units = static_cast<int32_t>((int64_t{wave} * vs.autoVibratoDepth) >> 8) / 64;
    if (units != 0) frequency = ShiftFrequency(static_cast<int32_t>(frequency), units);
  }
  v.step = FrequencyStep(song, static_cast<uint32_t>(Clamp(frequency, 1, INT32_MAX)));

  // The filter: only for a voice that needs it.
  if (channel != nullptr) {
    vs.cutoff = channel->cutoff;
    vs.resonance = channel->resonance;
  }
  const int32_t cutoffNow = vs.cutoff == kNone ? 127 : vs.cutoff;
  const int32_t resonanceNow = vs.resonance == kNone ? 0 : vs.resonance;
  // An open filter without resonance is none; a voice already filtered
  // keeps its last settings (both peers keep them).
  if (cutoffNow >= 127 && resonanceNow == 0 && !filterEnvelope) {
    if (vs.filter.cutoff < 0) v.filter = nullptr;
    return;
  }
  if (vs.filter.cutoff != cutoffNow || vs.filter.modulation != filterModulation || vs.filter.resonance != resonanceNow)
    SetResonantFilter(vs.filter, cutoffNow, filterModulation, resonanceNow,
                      song.outputRate != 0 ? song.outputRate : uint32_t{kOutputRate});
  v.filter = &vs.filter;
}

// Shows the channel to the state queries (mgm_state reads Channel records).
void MirrorChannel(Song& song, int32_t c) {
  const ItChannelState& ch = StateOf(song).channel[c];
  Channel& out = song.channels[c];
  out.voice = ch.voice >= 0 ? &song.voices[ch.voice] : nullptr;
  out.note = ch.note;
  out.instrument = static_cast<uint8_t>(ch.instrument > 0 ? ch.instrument - 1 : 0);
  out.noteInstrument = out.instrument;
  out.volume = ch.volume;
  out.panning = Clamp(int32_t{ch.pan} * 4, 0, 255);
  // The pass record reads the pattern loops (song_passes.h).
  out.loopCount = ch.loopCount;
  out.loopRow = ch.loopRow;
}

void EndChannelTick(Song& song, Channel* channel) {
  ItPlayState& state = StateOf(song);
  const int32_t c = ChannelIndex(song, channel);
  ItChannelState& ch = state.channel[c];
  // A note whose sample has run out frees its voice.
  if (ch.voice >= 0 && song.voices[ch.voice].sample == nullptr) FreeVoice(song, ch.voice);
  if (ch.voice >= 0) PlayVoice(song, ch.voice, &ch);
  MirrorChannel(song, c);
  // After the last channel: the notes left sounding in the background.
  if (c + 1 == song.numChannels) {
    for (int32_t i = 0; i < kItVoiceLimit; ++i) {
      if (state.voice[i].foreground) continue;
      if (song.voices[i].sample != nullptr) {
        PlayVoice(song, i, nullptr);
      } else if (state.voice[i].dying || state.voice[i].sample != 0) {
        FreeVoice(song, i);  // cut, or its sample ran out
      }
    }
  }
}

// ------------------------------------------------------------ new notes

// Starts `note` (0 ... 119, as the cell names it) on the channel.
void StartNote(Song& song, int32_t c, uint32_t note, const Cell& cell) {
  const ItModule& it = ModuleOf(song);
  ItPlayState& state = StateOf(song);
  ItChannelState& ch = state.channel[c];
  uint32_t played = note, sampleNumber = ch.sample;
  const ItInstrument* in = nullptr;
  if (it.numInstruments != 0) {
    in = InstrumentOf(song, ch.instrument);
    if (in == nullptr) return;
    played = in->noteMap[note][0];
    sampleNumber = in->noteMap[note][1];
  }
  const ItSample* sample = SampleOf(song, sampleNumber);
  if (sample == nullptr) return;

  // The note that sounds: its new-note action (S73 ... S76 override it).
  const int32_t old = ch.voice;
  if (old >= 0) {
    ItVoiceState& ov = state.voice[old];
    ov.foreground = 0;
    const uint32_t action = ch.nnaOverride != kNone ? uint32_t{ch.nnaOverride} : in != nullptr ? uint32_t{in->nna} : uint32_t{IT_NNA_CUT};
    ch.voice = -1;
    ApplyNoteAction(song, old, action);
  }
  ch.nnaOverride = kNone;
  // The duplicate check over the channel's background notes.
  if (in != nullptr && in->dct != IT_DCT_OFF) {
    for (int32_t i = 0; i < kItVoiceLimit; ++i) {
      ItVoiceState& bv = state.voice[i];
      if (song.voices[i].sample == nullptr || bv.dying || bv.foreground || bv.channel != c) continue;
      if (bv.instrument != ch.instrument) continue;
      const bool same = in->dct == IT_DCT_NOTE ? bv.patternNote == note
                        : in->dct == IT_DCT_SAMPLE ? bv.sample == sampleNumber : true;
      if (same) ApplyNoteAction(song, i, in->dca == IT_DCA_CUT ? IT_NNA_CUT : in->dca == IT_DCA_OFF ? IT_NNA_OFF : IT_NNA_FADE);
    }
  }
  const int32_t index = TakeVoice(song);
  if (index < 0) return;
  ItVoiceState& vs = state.voice[index];
  const ItVoiceState previous = old >= 0 ? state.voice[old] : ItVoiceState{};
  vs = ItVoiceState{};
  vs.channel = static_cast<uint8_t>(c);
  vs.foreground = 1;
  vs.note = static_cast<uint8_t>(played);
  vs.patternNote = static_cast<uint8_t>(note);
  vs.instrument = in != nullptr ? ch.instrument : 0;
  vs.sample = static_cast<uint8_t>(sampleNumber);
  vs.fadeout = 1024;
  vs.swingVolume = 100;
  vs.cutoff = vs.resonance = kNone;
  vs.age = ++state.voiceStarts;
  // Envelopes carried on from the note before of the same instrument.
  if (in != nullptr && old >= 0 && previous.instrument == vs.instrument) {
    if (in->volume.flags & IT_ENVELOPE_CARRY) vs.volumeEnvelope = previous.volumeEnvelope;
    if (in->panning.flags & IT_ENVELOPE_CARRY) vs.panEnvelope = previous.panEnvelope;
    if (in->pitch.flags & IT_ENVELOPE_CARRY) vs.pitchEnvelope = previous.pitchEnvelope;
  }
  if (in != nullptr) {
    if (in->randomVolume != 0)
      vs.swingVolume = static_cast<uint8_t>(100 - NextRandom(state) % (in->randomVolume + 1u));
    if (in->randomPan != 0)
      vs.swingPan = static_cast<int16_t>(static_cast<int32_t>(NextRandom(state) % (2u * in->randomPan + 1)) - in->randomPan);
  }
  ch.voice = static_cast<int16_t>(index);
  ch.sample = static_cast<uint8_t>(sampleNumber);
  // The instrument's filter settings, where it has them.
  if (in != nullptr && (in->filterCutoff & 128)) ch.cutoff = in->filterCutoff & 127;
  if (in != nullptr && (in->filterResonance & 128)) ch.resonance = in->filterResonance & 127;
  ResetFilterHistory(vs.filter);
  vs.filter.cutoff = -1;
  // Default volume with an instrument number; default pans with each note.
  if (cell.instrument != 0) ch.volume = sample->volume;
  if (in != nullptr && !(in->defaultPan & 128)) ch.pan = in->defaultPan;
  if (sample->defaultPan & 128) ch.pan = sample->defaultPan & 127;
  if (ch.pan != 100) ch.surround = 0;
  ch.frequency = NoteFrequency(sample->c5Speed, static_cast<int32_t>(played));
  ch.targetFrequency = ch.frequency;
  ch.vibratoPos = 0;
  ch.tremoloPos = 0;
  ch.retrigCount = 0;

  Voice& v = song.voices[index];
  v.sample = sample->sustained != nullptr ? sample->sustained : sample->looped;
  v.channelFromPair = static_cast<int8_t>(c - index / 2);
  v.position = 0;
  v.positionFraction = 0;
  v.backward = 0;
  v.currentLeft = v.currentRight = 0;
  v.rampFrames = 0;
  v.filter = nullptr;
  if (cell.effect == kOffset) {
    const uint32_t offset = (uint32_t{ch.offsetHigh} << 16) | (uint32_t{cell.param != 0 ? cell.param : ch.offset} << 8);
    const uint32_t length = static_cast<uint32_t>(sample->looped->length);
    // Past the end the offset is ignored; with old effects the note starts
    // at the end (silence). openmpt123 plays so; xmp stays silent.
    const bool old = (it.flags & IT_OLD_EFFECTS) != 0;
    v.position = offset < length ? offset : old ? length : 0;
  }
}

// Retriggers the channel's note from its start (Qxy).
void RestartVoice(Song& song, int32_t c) {
  ItChannelState& ch = StateOf(song).channel[c];
  if (ch.voice < 0) return;
  Voice& v = song.voices[ch.voice];
  v.position = 0;
  v.positionFraction = 0;
  v.backward = 0;
}

// ------------------------------------------------------------- commands

// Dxy's shape: up x, down y, fine (tick 0 only) with the other nibble F.
int32_t SlideAmount(uint32_t param, bool firstTick) {
  const uint32_t x = param >> 4, y = param & 15;
  if (y == 0) return firstTick ? 0 : static_cast<int32_t>(x);
  if (x == 0) return firstTick ? 0 : -static_cast<int32_t>(y);
  if (y == 15) return firstTick ? static_cast<int32_t>(x) : 0;
  if (x == 15) return firstTick ? -static_cast<int32_t>(y) : 0;
  return 0;
}

uint8_t Remember(uint8_t* memory, uint8_t param) {
  if (param != 0) *memory = param;
  return *memory;
}

void PitchSlide(Song& song, ItChannelState& ch, uint8_t param, bool up, bool firstTick) {
  int32_t units = 0;
  if ((param >> 4) == 0xF) {
    if (firstTick) units = 4 * (param & 15);
  } else if ((param >> 4) == 0xE) {
    if (firstTick) units = param & 15;
  } else if (!firstTick) {
    units = 4 * param;
  }
  if (units != 0) ch.frequency = SlideFrequency(song, ch.frequency, up ? units : -units);
}

void TonePortamento(Song& song, ItChannelState& ch, uint32_t speed) {
  if (ch.voice < 0 || ch.frequency == ch.targetFrequency) return;
  const int32_t units = static_cast<int32_t>(4 * speed);
  if (ch.frequency < ch.targetFrequency) {
    ch.frequency = SlideFrequency(song, ch.frequency, units);
    if (ch.frequency > ch.targetFrequency) ch.frequency = ch.targetFrequency;
  } else {
    ch.frequency = SlideFrequency(song, ch.frequency, -units);
    if (ch.frequency < ch.targetFrequency) ch.frequency = ch.targetFrequency;
  }
}

void Vibrato(Song& song, ItChannelState& ch, bool fine) {
  ItPlayState& state = StateOf(song);
  const bool old = (ModuleOf(song).flags & IT_OLD_EFFECTS) != 0;
  const int32_t wave = Waveform(state, ch.vibratoWave, ch.vibratoPos);
  // Hx8 at its peak: a semitone (both peers hear this depth).
  int32_t delta = wave * ch.vibratoDepth / (fine ? 128 : 32);
  if (old) delta *= 2;
  ch.frequencyDelta = delta;
  ch.vibratoPos = static_cast<uint8_t>(ch.vibratoPos + 4 * ch.vibratoSpeed);
}

void VolumeSlideOn(uint8_t* value, int32_t amount, int32_t high) {
  *value = static_cast<uint8_t>(Clamp(int32_t{*value} + amount, 0, high));
}

void JumpTo(Song& song, uint32_t fileOrder, bool* rowJumped) {
  const ItModule& it = ModuleOf(song);
  const uint32_t order = fileOrder < 256 ? it.songOrder[fileOrder] : 0;
  song.nextOrder.store(order < song.songLength ? static_cast<int32_t>(order) : 0, std::memory_order_relaxed);
  song.nextRow.store(0, std::memory_order_relaxed);
  if (rowJumped != nullptr) *rowJumped = true;
}

void BreakTo(Song& song, uint32_t row, bool* rowJumped) {
  song.nextRow.store(static_cast<int32_t>(row), std::memory_order_relaxed);
  if (rowJumped == nullptr || !*rowJumped) {
    const int32_t order = song.order + 1 < song.songLength ? song.order + 1 : 0;
    song.nextOrder.store(order, std::memory_order_relaxed);
  }
}

void SetFilterMacro(Song& song, ItChannelState& ch, uint32_t param) {
  const ItModule& it = ModuleOf(song);
  uint8_t kind, value;
  if (param < 0x80) {
    kind = it.parameteredMacro[ch.midiMacro & 15];
    value = static_cast<uint8_t>(param);
  } else {
    kind = it.fixedMacro[param - 0x80][0];
    value = it.fixedMacro[param - 0x80][1];
  }
  if (kind == 0) ch.cutoff = static_cast<uint8_t>(value & 127);
  if (kind == 1) ch.resonance = static_cast<uint8_t>(value & 127);
}

// S commands on the row's first tick.
void ExtendedRow(Song& song, int32_t c, ItChannelState& ch, uint8_t param) {
  const uint32_t x = param >> 4, y = param & 15;
  switch (x) {
    case 0x3: ch.vibratoWave = static_cast<uint8_t>(y & 3); break;
    case 0x4: ch.tremoloWave = static_cast<uint8_t>(y & 3); break;
    case 0x5: ch.panbrelloWave = static_cast<uint8_t>(y & 3); break;
    case 0x6: song.patternDelayTicks += static_cast<int32_t>(y); break;
    case 0x7: {
      ItPlayState& state = StateOf(song);
      if (y <= 2) {
        // Past-note actions on the channel's background notes.
        for (int32_t i = 0; i < kItVoiceLimit; ++i) {
          const ItVoiceState& bv = state.voice[i];
          if (song.voices[i].sample == nullptr || bv.dying || bv.foreground || bv.channel != c) continue;
          ApplyNoteAction(song, i, y == 0 ? IT_NNA_CUT : y == 1 ? IT_NNA_OFF : IT_NNA_FADE);
        }
      } else if (y <= 6) {
        ch.nnaOverride = static_cast<uint8_t>(y - 3);
      } else if (y <= 12) {
        uint8_t* which = y <= 8 ? &ch.volEnvOn : y <= 10 ? &ch.panEnvOn : &ch.pitchEnvOn;
        *which = static_cast<uint8_t>((y - 7) & 1);
      }
      break;
    }
    case 0x8:
      ch.pan = static_cast<uint8_t>((y * 64 + 7) / 15);
      ch.surround = 0;
      break;
    case 0x9:
      if (y == 1) ch.surround = 1;  // surround: heard in the centre
      break;
    case 0xA: ch.offsetHigh = static_cast<uint8_t>(y); break;
    case 0xB:
      if (y == 0) {
        ch.loopRow = static_cast<uint8_t>(song.row);
      } else if (ch.loopCount == 0) {
        ch.loopCount = static_cast<uint8_t>(y);
        song.nextRow.store(ch.loopRow, std::memory_order_relaxed);
      } else if (--ch.loopCount != 0) {
        song.nextRow.store(ch.loopRow, std::memory_order_relaxed);
      } else {
        ch.loopRow = static_cast<uint8_t>(song.row + 1);
      }
      break;
    case 0xC: ch.cutTick = static_cast<uint8_t>(y == 0 ? 1 : y); break;
    case 0xE:
      if (song.patternDelayTicks == 0) song.patternDelayTicks = static_cast<int32_t>(y) * song.speed;
      break;
    case 0xF: ch.midiMacro = static_cast<uint8_t>(y); break;
    default: break;
  }
}

// The volume column on every tick (`first`: the row's first).
void VolumeColumn(Song& song, ItChannelState& ch, uint8_t stored, bool first) {
  if (stored == 0) return;
  const uint32_t v = stored - 1u;
  if (v <= 64) {
    if (first) ch.volume = static_cast<uint8_t>(v);
  } else if (v <= 84) {
    const uint32_t amount = Remember(&ch.volColumnSlide, static_cast<uint8_t>((v - 65) % 10));
    if (first) VolumeSlideOn(&ch.volume, v <= 74 ? int32_t(amount) : -int32_t(amount), 64);
  } else if (v <= 104) {
    const uint32_t amount = Remember(&ch.volColumnSlide, static_cast<uint8_t>((v - 85) % 10));
    if (!first) VolumeSlideOn(&ch.volume, v <= 94 ? int32_t(amount) : -int32_t(amount), 64);
  } else if (v <= 124) {
    const uint8_t param = Remember(&ch.portaSlide, static_cast<uint8_t>(4 * ((v - 105) % 10)));
    if (!first) ch.frequency = SlideFrequency(song, ch.frequency, (v <= 114 ? -4 : 4) * int32_t{param});
  } else if (v >= 128 && v <= 192) {
    if (first) {
      ch.pan = static_cast<uint8_t>(v - 128);
      ch.surround = 0;
    }
  } else if (v >= 193 && v <= 202) {
    const uint8_t speed = kVolumeColumnPorta[v - 193];
    uint8_t* memory = (ModuleOf(song).flags & IT_LINK_G_MEMORY) ? &ch.portaSlide : &ch.tonePorta;
    const uint8_t remembered = Remember(memory, speed);
    if (!first) TonePortamento(song, ch, remembered);
  } else if (v >= 203 && v <= 212) {
    if (v > 203) ch.vibratoDepth = static_cast<uint8_t>(4 * (v - 203));
    Vibrato(song, ch, false);
  }
}

// Every command on every tick: `first` is the row's first (after a note
// delay, the delay's tick).
void RunCommand(Song& song, int32_t c, ItChannelState& ch, const Cell& cell, bool first, bool* rowJumped) {
  const ItModule& it = ModuleOf(song);
  const uint8_t param = cell.param;
  const bool old = (it.flags & IT_OLD_EFFECTS) != 0;
  switch (cell.effect) {
    case kSpeed:
      if (first && param != 0) song.speed = param;
      break;
    case kJump:
      if (first) JumpTo(song, param, rowJumped);
      break;
    case kBreak:
      if (first) BreakTo(song, param, rowJumped);
      break;
    case kVibratoVolSlide:
    case kPortaVolSlide:
    case kVolSlide: {
      const uint8_t p = Remember(&ch.volSlide, param);
      VolumeSlideOn(&ch.volume, SlideAmount(p, first), 64);
      if (cell.effect == kVibratoVolSlide && (!first || !old)) Vibrato(song, ch, false);
      if (cell.effect == kPortaVolSlide && !first) TonePortamento(song, ch, (it.flags & IT_LINK_G_MEMORY) ? ch.portaSlide : ch.tonePorta);
      break;
    }
    case kPortaDown:
    case kPortaUp: {
      const uint8_t p = Remember(&ch.portaSlide, param);
      PitchSlide(song, ch, p, cell.effect == kPortaUp, first);
      break;
    }
    case kTonePorta: {
      const uint8_t p = Remember((it.flags & IT_LINK_G_MEMORY) ? &ch.portaSlide : &ch.tonePorta, param);
      if (!first) TonePortamento(song, ch, p);
      break;
    }
    case kVibrato:
    case kFineVibrato:
      if (first) {
        if (param >> 4) ch.vibratoSpeed = param >> 4;
        if (param & 15) ch.vibratoDepth = static_cast<uint8_t>(4 * (param & 15));
      }
      if (!first || !old) Vibrato(song, ch, cell.effect == kFineVibrato);
      break;
    case kTremor: {
      const uint8_t p = Remember(&ch.tremor, param);
      const uint32_t on = (p >> 4) + (old ? 1u : 0u), off = (p & 15) + (old ? 1u : 0u);
      if (ch.tremorCount == 0) {
        ch.tremorOn = static_cast<uint8_t>(!ch.tremorOn);
        ch.tremorCount = static_cast<uint8_t>(ch.tremorOn ? (on == 0 ? 1 : on) : (off == 0 ? 1 : off));
      }
      --ch.tremorCount;
      if (!ch.tremorOn) ch.volumeDelta = -64;
      break;
    }
    case kArpeggio: {
      const uint8_t p = Remember(&ch.arpeggio, param);
      const uint32_t phase = static_cast<uint32_t>(song.tick) % 3;
      ch.arpeggioNote = static_cast<uint8_t>(phase == 0 ? 0 : phase == 1 ? p >> 4 : p & 15);
      break;
    }
    case kChannelVolume:
      if (first) ch.channelVolume = static_cast<uint8_t>(param <= 64 ? param : 64);
      break;
    case kChannelVolSlide:
      VolumeSlideOn(&ch.channelVolume, SlideAmount(Remember(&ch.channelVolSlide, param), first), 64);
      break;
    case kOffset:
      if (first && param != 0) ch.offset = param;
      break;
    case kPanSlide: {
      // P0x right by x, Px0 left by x, fine with F.
      const int32_t amount = SlideAmount(Remember(&ch.panSlide, param), first);
      VolumeSlideOn(&ch.pan, -amount, 64);
      break;
    }
    case kRetrig: {
      const uint8_t p = Remember(&ch.retrig, param);
      const uint32_t interval = p & 15;
      if (interval == 0) break;
      if (++ch.retrigCount < interval) break;
      ch.retrigCount = 0;
      static const int8_t kAdd[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
      int32_t volume = ch.volume;
      switch (p >> 4) {
        case 6: volume = volume * 2 / 3; break;
        case 7: volume /= 2; break;
        case 14: volume = volume * 3 / 2; break;
        case 15: volume *= 2; break;
        default: volume += kAdd[p >> 4]; break;
      }
      ch.volume = static_cast<uint8_t>(Clamp(volume, 0, 64));
      RestartVoice(song, c);
      break;
    }
    case kTremolo: {
      if (first) {
        if (param >> 4) ch.tremoloSpeed = param >> 4;
        if (param & 15) ch.tremoloDepth = param & 15;
      }
      if (first && old) break;
      ch.volumeDelta = Waveform(StateOf(song), ch.tremoloWave, ch.tremoloPos) * ch.tremoloDepth / 16;
      ch.tremoloPos = static_cast<uint8_t>(ch.tremoloPos + 4 * ch.tremoloSpeed);
      break;
    }
    case kExtended:
      if (first) ExtendedRow(song, c, ch, param);
      break;
    case kTempo: {
      const uint8_t p = param != 0 ? param : ch.tempoSlide;
      if (param != 0) ch.tempoSlide = param;
      if (p >= 0x20) {
        if (first) SetTickFrames(song, p);
      } else if (!first) {
        const int32_t bpm = Clamp(song.bpm + ((p >> 4) == 1 ? int32_t(p & 15) : -int32_t(p & 15)), 32, 255);
        SetTickFrames(song, static_cast<uint32_t>(bpm));
      }
      break;
    }
    case kGlobalVolume:
      if (first && param <= 128) song.globalVolume = param;
      break;
    case kGlobalVolSlide: {
      const int32_t amount = SlideAmount(Remember(&ch.globalVolSlide, param), first);
      song.globalVolume = Clamp(song.globalVolume + amount, 0, 128);
      break;
    }
    case kPanning:
      if (first) {
        ch.pan = static_cast<uint8_t>((param + 2) >> 2);
        ch.surround = 0;
      }
      break;
    case kPanbrello: {
      if (first) {
        if (param >> 4) ch.panbrelloSpeed = param >> 4;
        if (param & 15) ch.panbrelloDepth = param & 15;
      }
      ch.panDelta = Waveform(StateOf(song), ch.panbrelloWave, ch.panbrelloPos) * ch.panbrelloDepth / 16;
      ch.panbrelloPos = static_cast<uint8_t>(ch.panbrelloPos + ch.panbrelloSpeed);
      break;
    }
    case kMacro:
      if (first) SetFilterMacro(song, ch, param);
      break;
    default: break;
  }
}

// The cell's note, instrument, volume column and command on the row's
// first tick (or a delayed note's).
void StartCell(Song& song, Channel* channel, const Cell& cell, bool* rowJumped) {
  const ItModule& it = ModuleOf(song);
  ItPlayState& state = StateOf(song);
  const int32_t c = ChannelIndex(song, channel);
  ItChannelState& ch = state.channel[c];
  ch.frequencyDelta = 0;
  ch.volumeDelta = 0;
  ch.arpeggioNote = 0;
  ch.cutTick = kNone;
  const uint32_t volume = cell.volume != 0 ? cell.volume - 1u : 0;
  const bool porta = cell.effect == kTonePorta || cell.effect == kPortaVolSlide ||
                     (cell.volume != 0 && volume >= 193 && volume <= 202);
  if (cell.instrument != 0) {
    ch.instrument = cell.instrument;
    if (it.numInstruments == 0) ch.sample = cell.instrument;
  }
  const bool hasNote = cell.note >= 1 && cell.note <= 120;
  if (hasNote) {
    const uint32_t note = cell.note - 1u;
    ch.note = static_cast<uint8_t>(note);
    if (porta && ch.voice >= 0) {
      const ItInstrument* in = InstrumentOf(song, ch.instrument);
      const uint32_t played = in != nullptr ? in->noteMap[note][0] : note;
      const ItSample* sample = SampleOf(song, state.voice[ch.voice].sample);
      if (sample != nullptr) ch.targetFrequency = NoteFrequency(sample->c5Speed, static_cast<int32_t>(played));
      if (cell.instrument != 0 && sample != nullptr) ch.volume = sample->volume;
    } else {
      StartNote(song, c, note, cell);
    }
  } else if (cell.instrument != 0 && ch.voice >= 0) {
    // An instrument number alone: its sample's volume.
    const ItSample* sample = SampleOf(song, state.voice[ch.voice].sample);
    if (sample != nullptr) ch.volume = sample->volume;
  }
  if (ch.voice >= 0) {
    if (cell.note == 255) ReleaseVoice(song, ch.voice);
    if (cell.note == 254) {
      CutVoice(song, ch.voice);
      state.voice[ch.voice].foreground = 0;
      ch.voice = -1;
    }
    if (cell.note >= 121 && cell.note <= 253) state.voice[ch.voice].fading = 1;
  }
  VolumeColumn(song, ch, cell.volume, true);
  RunCommand(song, c, ch, cell, true, rowJumped);
}

bool IsNoteDelay(const Cell& cell) { return cell.effect == kExtended && (cell.param >> 4) == 0xD && (cell.param & 15) != 0; }

void StartItRow(Song& song, Channel* channel, const Cell& cell, bool* rowJumped) {
  ItChannelState& ch = StateOf(song).channel[ChannelIndex(song, channel)];
  ch.delayTick = kNone;
  ch.panDelta = 0;
  if (IsNoteDelay(cell)) {
    ch.delayTick = cell.param & 15;
  } else {
    StartCell(song, channel, cell, rowJumped);
  }
  EndChannelTick(song, channel);
}

// Of a row start, what decides the course and the timing: A, B, C, S6x,
// SBx, SEx and T (with its memory). A note delay moves none of them: it is
// the cell's one command.
void TimeItRow(Song& song, Channel* channel, const Cell& cell, bool* rowJumped) {
  const int32_t c = ChannelIndex(song, channel);
  ItChannelState& ch = StateOf(song).channel[c];
  const uint32_t x = cell.param >> 4;
  switch (cell.effect) {
    case kSpeed:
    case kJump:
    case kBreak:
    case kTempo: RunCommand(song, c, ch, cell, true, rowJumped); break;
    case kExtended:
      if (x == 0x6 || x == 0xB || x == 0xE) ExtendedRow(song, c, ch, cell.param);
      break;
    default: break;
  }
  // The pass record reads the pattern loops from the channel (MirrorChannel).
  channel->loopCount = ch.loopCount;
  channel->loopRow = ch.loopRow;
}

// Of a later tick: T's tempo slide.
void TimeItTick(Song& song, Channel* channel, const Cell& cell) {
  if (cell.effect != kTempo) return;
  const int32_t c = ChannelIndex(song, channel);
  RunCommand(song, c, StateOf(song).channel[c], cell, false, nullptr);
}

void ContinueItRow(Song& song, Channel* channel, const Cell& cell) {
  const int32_t c = ChannelIndex(song, channel);
  ItChannelState& ch = StateOf(song).channel[c];
  ch.frequencyDelta = 0;
  ch.volumeDelta = 0;
  ch.arpeggioNote = 0;
  if (ch.delayTick != kNone) {
    if (song.tick == ch.delayTick) {
      ch.delayTick = kNone;
      StartCell(song, channel, cell, nullptr);
    }
  } else {
    VolumeColumn(song, ch, cell.volume, false);
    RunCommand(song, c, ch, cell, false, nullptr);
  }
  if (ch.cutTick != kNone && song.tick == ch.cutTick && ch.voice >= 0) {
    ch.volume = 0;
    ch.cutTick = kNone;
  }
  EndChannelTick(song, channel);
}

}  // namespace

void StartItSong(Song& song) {
  const ItModule& it = ModuleOf(song);
  ItPlayState& state = StateOf(song);
  std::memset(static_cast<void*>(&state), 0, sizeof state);
  // Seeded from the song itself: the same swing on every play.
  uint32_t seed = 2166136261u;
  for (uint32_t i = 0; i < song.songLength; ++i) seed = (seed ^ song.orderTable[i]) * 16777619u;
  for (char ch : song.title) seed = (seed ^ static_cast<uint8_t>(ch)) * 16777619u;
  state.random = seed;
  for (int32_t c = 0; c < 64; ++c) {
    ItChannelState& ch = state.channel[c];
    ch.voice = -1;
    const uint8_t pan = it.channelPan[c] & 127;
    ch.pan = pan <= 64 ? pan : 32;
    ch.surround = pan == 100 ? 1 : 0;
    ch.channelVolume = it.channelVolume[c];
    ch.nnaOverride = kNone;
    ch.volEnvOn = ch.panEnvOn = ch.pitchEnvOn = kNone;
    ch.cutTick = ch.delayTick = kNone;
    ch.cutoff = ch.resonance = kNone;
  }
  for (int32_t i = 0; i < kItVoiceLimit; ++i) {
    song.voices[i] = Voice{};
    song.voices[i].step = uint64_t{1} << 32;
  }
  for (int32_t c = 0; c < song.numChannels; ++c) {
    song.channels[c] = Channel{};
    MirrorChannel(song, c);
  }
  SetTickFrames(song, song.defaultBpm);
  song.globalVolume = it.globalVolume;
  song.speed = song.defaultTempo;
  song.tickFramesLeft = 0;
  song.tick = 0;
  song.patternDelayTicks = 0;
  song.breakRow = 0;
  song.nextOrder.store(0, std::memory_order_relaxed);
  song.nextRow.store(0, std::memory_order_relaxed);
}

// The header's separation is in every voice's pan; the library's control
// starts at 100.
// The period clock goes unused: IT's voices take their pitch from here.
const FormatRules kItRules = {PlayRowByChannel, PlayTickByChannel, StartItRow, ContinueItRow, 100, TimeItRow, TimeItTick};

}  // namespace mgm
