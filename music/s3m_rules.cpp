// ScreamTracker 3's rules for each channel's row start and later ticks.
//
// What the Channel fields hold for an S3M:
// - note, instrument (latched, from 0), noteInstrument (whose sample plays);
// - period (the stored pitch slides move), periodDelta (vibrato and
//   arpeggio, this tick only), volume 0 ... 64, volumeDelta (tremolo and
//   tremor, this tick only), panning 0 ... 255;
// - portaMemory: the one memory that D, E, F, I, J, K, L, Q, R and S share
//   (a parameter of 0 takes the last one given to any of them);
//   tonePortaSpeed: G's; vibratoSpeed and vibratoDepth: H's and U's, each
//   nibble kept apart; sampleOffsetMemory: O's;
// - middleCRate: the C2 speed the channel's notes take (the sample's, or
//   S2x's); notePeriod: the last note's period; portaTarget: G's target;
// - vibratoFine: the vibrato runs at U's depth (four times finer than H's);
//   glissando: S11 has tone portamento move by semitones;
// - tremorCount: ticks the tremor has counted since the note's start (or
//   its last cycle); retrigCount: ticks since Q last started the note.
// volEnvLevel, fadeoutVolume and panEnvLevel stay at their neutral values
// (an S3M has no envelopes), so UpdateVoice applies volume, global volume
// and panning alone.
#include "music/s3m_rules.h"

#include <atomic>
#include <cstdint>

#include "music/effect_commands.h"
#include "music/format_rules.h"
#include "music/s3m_song.h"
#include "music/sequencer.h"
#include "music/song.h"

namespace mgm {
namespace {

// The commands, as stored: A = 1 ... Z = 26.
enum : uint8_t {
  kSpeed = 1, kJump, kBreak, kVolumeSlide, kPortaDown, kPortaUp, kTonePorta, kVibrato, kTremor,
  kArpeggio, kVibratoVolumeSlide, kTonePortaVolumeSlide, kOffset = 15, kRetrig = 17, kTremolo,
  kSpecial, kTempo, kFineVibrato, kGlobalVolume, kPanning = 24,
};

constexpr uint8_t kNoteCut = 254;
// Periods are ST3's: quarters of the Amiga's, whole numbers (a note's is
// truncated, as openmpt123 pitches it too; xmp tunes notes exactly); a
// period p sounds at 14317456 / p Hz (8363 Hz x 1712: middle C's), the
// sequencer's Amiga clock.
// Periods of octave 0 ... 4's semitones at the Amiga's rate (C-4 = 1712).
constexpr int32_t kSemitonePeriods[12] = {1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 907};
// S2x's C2 speeds, x = 0 ... 15 (8: 8363 Hz, no finetune), from ST3's manual.
constexpr uint32_t kFinetuneRates[16] = {7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280,
                                         8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757};
// round(127 x sin(pi x i / 32)): the vibrato and tremolo sine, half a period.
constexpr int32_t kHalfSine[32] = {0,   12,  25,  37,  49,  60,  71,  81,  90,  98,  106,
                                   112, 117, 122, 125, 126, 127, 126, 125, 122, 117, 112,
                                   106, 98,  90,  81,  71,  60,  49,  37,  25,  12};
// The periods a pitch may take: a slide past the highest pitch (below the
// lowest period) stops the note, one past the lowest holds there; with the
// Amiga limits flag they are the Amiga's three octaves (113 ... 856, in
// quarters).
constexpr int64_t kLowestPeriod = 1;
constexpr int64_t kHighestPeriod = 32767;
constexpr int64_t kAmigaLowest = 113 * 4;
constexpr int64_t kAmigaHighest = 856 * 4;

const S3mSongData& DataOf(const Song& song) { return *static_cast<const S3mSongData*>(song.formatData); }

// An empty instrument stands in for a number beyond the song's.
const Instrument kNoInstrument = {};

const Instrument& InstrumentAt(const Song& song, uint32_t index) {
  if (song.instruments == nullptr || index >= song.numInstruments) return kNoInstrument;
  return song.instruments[index];
}

Sample* SampleOf(const Instrument& instrument) {
  return instrument.samples[0] != nullptr ? instrument.samples[0] : gEmptySample;
}

int32_t Clamp(int64_t value, int64_t low, int64_t high) {
  return static_cast<int32_t>(value < low ? low : (value > high ? high : value));
}

uint8_t HighNibble(uint8_t param) { return param >> 4; }
uint8_t LowNibble(uint8_t param) { return param & 15; }

// The shared memory: a parameter of 0 repeats the last one given.
uint8_t Remembered(Channel* channel, uint8_t param) {
  if (param != 0) channel->portaMemory = param;
  return channel->portaMemory;
}

void SetVolume(Channel* channel, int64_t volume) {
  channel->volume = Clamp(volume, 0, 64);
  channel->flags |= UPDATE_VOLUME;
}

// The note stops: its voice fades out and the channel sounds nothing until
// its next note.
void StopNote(Channel* channel) {
  channel->period = 0;
  channel->flags |= UPDATE_TRIGGER;
}

// Slides beyond the highest pitch stop the note; the Amiga limits hold the
// pitch within their three octaves instead.
void SetPeriod(const Song& song, Channel* channel, int64_t period) {
  if (DataOf(song).amigaLimits) {
    channel->period = Clamp(period, kAmigaLowest, kAmigaHighest);
  } else if (period < kLowestPeriod) {
    StopNote(channel);
    return;
  } else {
    channel->period = Clamp(period, kLowestPeriod, kHighestPeriod);
  }
  channel->flags |= UPDATE_PITCH;
}

// The sine (0), ramp (1) and square (2, 3) at a position of 0 ... 63,
// within about +-127.
int32_t Waveform(uint32_t position, uint32_t waveform) {
  const uint32_t p = position & 63;
  switch (waveform & 3) {
    case 0: return p < 32 ? kHalfSine[p] : -kHalfSine[p - 32];
    // The ramp falls from 0 to -124 over the first half, jumps to +128 and
    // falls back towards 0 (openmpt123; xmp starts it at the top).
    case 1: return p < 32 ? -4 * static_cast<int32_t>(p) : 256 - 4 * static_cast<int32_t>(p);
    default: return p < 32 ? 127 : -127;
  }
}

// The vibrato applies its position on every tick and moves on after each
// but the row's first.
void VibratoStep(Channel* channel, bool firstTick) {
  const int32_t w = Waveform(channel->vibratoPos, channel->waveControl & 3);
  channel->periodDelta = static_cast<int32_t>((w * channel->vibratoDepth) >> (channel->vibratoFine ? 6 : 4));
  if (!firstTick) channel->vibratoPos = static_cast<uint8_t>((channel->vibratoPos + channel->vibratoSpeed) & 63);
  channel->flags |= UPDATE_PITCH;
}

// The same for the tremolo, at half the depth ProTracker's has.
void TremoloStep(Channel* channel, bool firstTick) {
  const int32_t w = Waveform(channel->tremoloPos, channel->waveControl >> 4);
  channel->volumeDelta = (w * channel->tremoloDepth) >> 6;
  if (!firstTick) channel->tremoloPos = static_cast<uint8_t>((channel->tremoloPos + channel->tremoloSpeed) & 63);
  channel->flags |= UPDATE_VOLUME;
}

// The tremor counts every tick, the row's first included, from the note's
// start: x + 1 ticks sounding, then y + 1 silent, over again. A new
// parameter changes the lengths, not the count.
void TremorStep(Channel* channel) {
  const uint32_t on = HighNibble(channel->portaMemory) + 1u;
  const uint32_t off = LowNibble(channel->portaMemory) + 1u;
  if (channel->tremorCount >= on + off) channel->tremorCount = 0;
  if (channel->tremorCount >= on) channel->volumeDelta = -channel->volume;
  channel->tremorCount = static_cast<uint8_t>(channel->tremorCount + 1);
  channel->flags |= UPDATE_VOLUME;
}

// Dxy (and the slide of K and L): Dx0 up and D0y down on the ticks after
// the first, DxF up and DFy down on the first alone; D0F and DF0 slide on
// every tick, and so does every slide that is no fine one when the song
// asks for fast slides. Both nibbles set (neither F) slide down.
void VolumeSlide(const Song& song, Channel* channel, uint8_t param, bool firstTick) {
  const uint8_t x = HighNibble(param);
  const uint8_t y = LowNibble(param);
  const bool fast = DataOf(song).fastVolumeSlides != 0;
  if (y == 0) {
    if (!firstTick || x == 15 || fast) SetVolume(channel, int64_t{channel->volume} + x);
  } else if (x == 0) {
    if (!firstTick || y == 15 || fast) SetVolume(channel, int64_t{channel->volume} - y);
  } else if (y == 15) {
    if (firstTick) SetVolume(channel, int64_t{channel->volume} + x);
  } else if (x == 15) {
    if (firstTick) SetVolume(channel, int64_t{channel->volume} - y);
  } else if (!firstTick || fast) {
    SetVolume(channel, int64_t{channel->volume} - y);
  }
}

// Exx and Fxx: EFx and FFx move 4 x x on the first tick, EEx and FEx x on
// the first tick, the others 4 x xx on each later tick. `up` raises the pitch.
void PortamentoStep(const Song& song, Channel* channel, uint8_t param, bool firstTick, bool up) {
  if (channel->period == 0) return;
  int64_t amount = 0;
  if (param >= 0xF0) {
    if (firstTick) amount = 4 * int64_t{LowNibble(param)};
  } else if (param >= 0xE0) {
    if (firstTick) amount = int64_t{LowNibble(param)};
  } else if (!firstTick) {
    amount = 4 * int64_t{param};
  }
  if (amount != 0) SetPeriod(song, channel, int64_t{channel->period} + (up ? -amount : amount));
}

// With glissando (S11) the period heard is that of the semitone at or
// above the pitch slid to (the first note whose period is no longer), on
// every tick of a tone portamento's row.
void Glissando(Channel* channel) {
  if (channel->glissando == 0 || channel->period == 0) return;
  for (uint32_t note = 0; note < 120; ++note) {
    const int32_t semitone = S3mNotePeriod(note, channel->middleCRate);
    if (semitone <= channel->period) {
      channel->periodDelta = semitone - channel->period;
      return;
    }
  }
}

void TonePortaStep(Channel* channel) {
  if (channel->period == 0 || channel->portaTarget == 0) return;
  const int64_t speed = 4 * int64_t{channel->tonePortaSpeed};
  const int64_t period = channel->period;
  const int64_t target = channel->portaTarget;
  channel->period = static_cast<int32_t>(period > target ? (period - speed > target ? period - speed : target)
                                                         : (period + speed < target ? period + speed : target));
  Glissando(channel);
  channel->flags |= UPDATE_PITCH;
}

// Qxy: the note starts again every y ticks, counted across rows from the
// note's start, its volume changed by x (RetriggerVolume's table).
void RetrigStep(Channel* channel, uint8_t param) {
  if (LowNibble(param) == 0 || ++channel->retrigCount < LowNibble(param)) return;
  channel->retrigCount = 0;
  channel->flags |= UPDATE_TRIGGER;
  SetVolume(channel, RetriggerVolume(HighNibble(param), channel->volume));
}

// Jxy: the note, x semitones above and y above, by turns from the row's
// first tick.
void ArpeggioStep(const Song& song, Channel* channel, uint8_t param) {
  const uint32_t k = static_cast<uint32_t>(song.tick) % 3;
  if (k == 0 || channel->period == 0) return;
  const uint32_t up = k == 1 ? HighNibble(param) : LowNibble(param);
  const int32_t base = S3mNotePeriod(channel->note, channel->middleCRate);
  channel->periodDelta = S3mNotePeriod(channel->note + up, channel->middleCRate) - base;
  channel->flags |= UPDATE_PITCH;
}

// The cell's note, instrument number and volume, on the row's first tick or
// on a note delay's tick.
void StartNote(Song& song, Channel* channel, const Cell& cell, Sample** sample) {
  const bool tonePorta = cell.effect == kTonePorta || cell.effect == kTonePortaVolumeSlide;
  if (cell.instrument != 0) {
    channel->instrument = static_cast<uint8_t>(cell.instrument - 1);
    const Sample* chosen = SampleOf(InstrumentAt(song, channel->instrument));
    // A number alone sets the sample's volume; its sample plays from the
    // next note on.
    SetVolume(channel, chosen->volume);
  }
  if (cell.note == kNoteCut) {
    StopNote(channel);
    SetVolume(channel, 0);
  } else if (cell.note >= 1 && cell.note <= 120) {
    const uint32_t note = cell.note - 1u;
    const Sample* noteSample = SampleOf(InstrumentAt(song, channel->instrument));
    const uint32_t rate = noteSample->middleCRate;
    const int32_t period = S3mNotePeriod(note, rate);
    if (tonePorta && channel->period != 0) {
      channel->portaTarget = period;
    } else {
      channel->note = static_cast<uint8_t>(note);
      channel->noteInstrument = channel->instrument;
      channel->middleCRate = rate;
      channel->notePeriod = period;
      channel->portaTarget = period;
      SetPeriod(song, channel, period);
      channel->flags |= UPDATE_TRIGGER;
      // Every note starts the vibrato and tremolo afresh, whatever S3x and
      // S4x say beyond the waveform (both peers).
      channel->vibratoPos = 0;
      channel->tremoloPos = 0;
      channel->retrigCount = 0;
      channel->tremorCount = 0;
      *sample = SampleOf(InstrumentAt(song, channel->noteInstrument));
    }
  }
  if (cell.volume >= 0x10 && cell.volume <= 0x50) SetVolume(channel, cell.volume - 0x10);
}

void SampleOffset(Channel* channel, uint8_t param, Sample** sample) {
  if (param != 0) channel->sampleOffsetMemory = int32_t{param} * 256;
  if ((channel->flags & UPDATE_TRIGGER) == 0 || channel->voice == nullptr) return;
  const Sample* s = *sample;
  const int32_t offset = channel->sampleOffsetMemory;
  if (offset < s->length) {
    channel->voice->startOffset = static_cast<uint32_t>(offset);
  } else if (s->loopType != 0) {
    // Beyond the end of a looped sample: where the loop would have got to.
    channel->voice->startOffset =
        static_cast<uint32_t>(s->loopStart + (offset - s->loopStart) % (s->loopLength > 0 ? s->loopLength : 1));
  } else {
    *sample = gEmptySample;
  }
}

void PatternLoop(Song& song, Channel* channel, uint8_t y) {
  if (y == 0) {
    channel->loopRow = song.row;
    return;
  }
  bool jump;
  if (channel->loopCount == 0) {
    channel->loopCount = y;
    jump = true;
  } else {
    channel->loopCount = static_cast<uint8_t>(channel->loopCount - 1);
    jump = channel->loopCount != 0;
  }
  if (jump) {
    song.nextRow.store(channel->loopRow, std::memory_order_relaxed);
  } else {
    // A finished loop starts the next one after its end.
    channel->loopRow = song.row + 1;
  }
}

// The row action of Sxy.
void SpecialRow(Song& song, Channel* channel, uint8_t param) {
  const uint8_t x = HighNibble(param);
  const uint8_t y = LowNibble(param);
  switch (x) {
    case 0x1: channel->glissando = y != 0 ? 1 : 0; break;
    case 0x2:
      channel->middleCRate = kFinetuneRates[y];
      if (channel->flags & UPDATE_TRIGGER) {
        channel->notePeriod = S3mNotePeriod(channel->note, channel->middleCRate);
        SetPeriod(song, channel, channel->notePeriod);
      }
      break;
    case 0x3: channel->waveControl = static_cast<uint8_t>((channel->waveControl & 0xF0) | y); break;
    case 0x4: channel->waveControl = static_cast<uint8_t>((channel->waveControl & 0x0F) | (y << 4)); break;
    case 0x8:
      // Also in a mono song, whose channels start centred.
      channel->panning = y * 17;
      channel->flags |= UPDATE_PANNING;
      break;
    case 0xB: PatternLoop(song, channel, y); break;
    case 0xE:
      if (song.patternDelayTicks == 0) song.patternDelayTicks = y * song.speed;
      break;
    default: break;
  }
}

// The voice update that ends the channel's tick; a stopped note starts the
// empty sample. A channel that plays no samples (disabled, unused or Adlib)
// keeps its voice idle, though its commands act.
void FinishChannel(Song& song, Channel* channel, Sample* sample) {
  const int64_t index = channel - song.channels;
  if (index < 0 || index >= 32 || !DataOf(song).channelPlays[index]) return;
  if (channel->period == 0 && (channel->flags & UPDATE_TRIGGER)) sample = gEmptySample;
  UpdateVoice(song, channel, sample, &InstrumentAt(song, channel->noteInstrument));
  // ST3 pans linearly, as both peers mix it: each side's target its share
  // of 255 of the voice's volume (UpdateVoice sets FT2's equal-power ones).
  Voice* voice = channel->voice;
  if (voice != nullptr) {
    const int32_t volume = Clamp(voice->volume, 0, 127);
    const int32_t panning = Clamp(voice->panning, 0, 255);
    voice->targetRight = volume * panning / 255;
    voice->targetLeft = volume * (255 - panning) / 255;
  }
}

// The cell's parameter: for the commands that share one memory, with it
// applied (and kept).
uint8_t RowParameter(Channel* channel, const Cell& cell) {
  const uint8_t effect = cell.effect;
  const bool shares = effect == kVolumeSlide || effect == kPortaDown || effect == kPortaUp || effect == kTremor ||
                      effect == kArpeggio || effect == kVibratoVolumeSlide || effect == kTonePortaVolumeSlide ||
                      effect == kRetrig || effect == kTremolo || effect == kSpecial;
  return shares ? Remembered(channel, cell.param) : cell.param;
}

// Axx, Bxx and Cxx: the speed and the position that follows.
void SteerRow(Song& song, uint8_t effect, uint8_t param, bool* rowJumped) {
  switch (effect) {
    case kSpeed:
      if (param != 0) song.speed = param;
      break;
    case kJump: {
      const uint16_t order = DataOf(song).playedOrder[param];
      song.nextOrder.store(order < song.songLength ? order : 0, std::memory_order_relaxed);
      if (song.nextRow.load(std::memory_order_relaxed) == -1) song.nextRow.store(0, std::memory_order_relaxed);
      if (rowJumped != nullptr) *rowJumped = true;
      break;
    }
    case kBreak: {
      const int32_t row = 10 * HighNibble(param) + LowNibble(param);
      song.nextRow.store(row < 64 ? row : 0, std::memory_order_relaxed);
      if (rowJumped == nullptr || !*rowJumped) {
        song.nextOrder.store(song.order + 1 < song.songLength ? song.order + 1 : 0, std::memory_order_relaxed);
      }
      break;
    }
    default: break;
  }
}

// Of a row start, what decides the course and the timing: A, B, C, SBx,
// SEx and T (ST3 slides no tempo), the shared memory kept.
void TimeRow(Song& song, Channel* channel, const Cell& cell, bool* rowJumped) {
  const uint8_t param = RowParameter(channel, cell);
  SteerRow(song, cell.effect, param, rowJumped);
  if (cell.effect == kSpecial && (HighNibble(param) == 0xB || HighNibble(param) == 0xE)) SpecialRow(song, channel, param);
  if (cell.effect == kTempo && param >= 0x20) SetTickFrames(song, param);
}

void StartRow(Song& song, Channel* channel, const Cell& cell, bool* rowJumped) {
  channel->volumeDelta = 0;
  channel->periodDelta = 0;
  channel->flags = UPDATE_PITCH | UPDATE_VOLUME | UPDATE_PANNING;
  Sample* sample = SampleOf(InstrumentAt(song, channel->noteInstrument));

  const uint8_t effect = cell.effect;
  const uint8_t param = RowParameter(channel, cell);
  const bool delayed = effect == kSpecial && HighNibble(param) == 0xD && LowNibble(param) != 0;
  if (!delayed) StartNote(song, channel, cell, &sample);
  // Only Uxy vibrates finely; K goes on at H's depth.
  if (effect != kFineVibrato) channel->vibratoFine = 0;

  switch (effect) {
    case kSpeed:
    case kJump:
    case kBreak: SteerRow(song, effect, param, rowJumped); break;
    case kVolumeSlide: VolumeSlide(song, channel, param, true); break;
    case kPortaDown: PortamentoStep(song, channel, param, true, false); break;
    case kPortaUp: PortamentoStep(song, channel, param, true, true); break;
    case kTonePorta:
      if (param != 0) channel->tonePortaSpeed = param;
      Glissando(channel);
      break;
    case kVibrato:
    case kFineVibrato:
      if (HighNibble(param) != 0) channel->vibratoSpeed = HighNibble(param);
      if (LowNibble(param) != 0) channel->vibratoDepth = LowNibble(param);
      channel->vibratoFine = effect == kFineVibrato ? 1 : 0;
      VibratoStep(channel, true);
      break;
    case kTremor: TremorStep(channel); break;
    case kVibratoVolumeSlide:
      VibratoStep(channel, true);
      VolumeSlide(song, channel, param, true);
      break;
    case kTonePortaVolumeSlide:
      Glissando(channel);
      VolumeSlide(song, channel, param, true);
      break;
    case kOffset: SampleOffset(channel, param, &sample); break;
    case kRetrig:
      // A note on the row starts the count afresh; otherwise the row's
      // first tick counts as any other.
      if ((channel->flags & UPDATE_TRIGGER) == 0) RetrigStep(channel, param);
      break;
    case kTremolo:
      if (HighNibble(param) != 0) channel->tremoloSpeed = HighNibble(param);
      if (LowNibble(param) != 0) channel->tremoloDepth = LowNibble(param);
      TremoloStep(channel, true);
      break;
    case kSpecial: SpecialRow(song, channel, param); break;
    case kTempo:
      if (param >= 0x20) SetTickFrames(song, param);
      break;
    case kGlobalVolume:
      // Above 64 it is not taken (openmpt123; xmp takes 64).
      if (param <= 64) song.globalVolume = param;
      break;
    case kPanning:
      // Xxx, not ST3's own but written by later trackers: 0 ... 0x80, 0xA4
      // surround (heard centred).
      channel->panning = param == 0xA4 ? 128 : Clamp(int32_t{param} * 2, 0, 255);
      channel->flags |= UPDATE_PANNING;
      break;
    default: break;
  }
  FinishChannel(song, channel, sample);
}

void ContinueRow(Song& song, Channel* channel, const Cell& cell) {
  channel->volumeDelta = 0;
  channel->periodDelta = 0;
  channel->flags = 0;
  Sample* sample = SampleOf(InstrumentAt(song, channel->noteInstrument));
  const uint8_t effect = cell.effect;
  const uint8_t param = channel->portaMemory;  // the shared memory, as the row start left it
  const uint32_t tick = static_cast<uint32_t>(song.tick);

  switch (effect) {
    case kVolumeSlide: VolumeSlide(song, channel, param, false); break;
    case kPortaDown: PortamentoStep(song, channel, param, false, false); break;
    case kPortaUp: PortamentoStep(song, channel, param, false, true); break;
    case kTonePorta: TonePortaStep(channel); break;
    case kVibrato:
    case kFineVibrato: VibratoStep(channel, false); break;
    case kTremor: TremorStep(channel); break;
    case kArpeggio: ArpeggioStep(song, channel, param); break;
    case kVibratoVolumeSlide:
      VibratoStep(channel, false);
      VolumeSlide(song, channel, param, false);
      break;
    case kTonePortaVolumeSlide:
      TonePortaStep(channel);
      VolumeSlide(song, channel, param, false);
      break;
    case kRetrig: RetrigStep(channel, param); break;
    case kTremolo: TremoloStep(channel, false); break;
    case kSpecial:
      if (HighNibble(param) == 0xC && tick == LowNibble(param)) SetVolume(channel, 0);
      if (HighNibble(param) == 0xD && tick == LowNibble(param)) StartNote(song, channel, cell, &sample);
      break;
    default: break;
  }
  FinishChannel(song, channel, sample);
}


}  // namespace

int32_t S3mNotePeriod(uint32_t note, uint32_t middleCRate) {
  if (middleCRate == 0) return 0;
  const uint64_t scaled =
      (uint64_t{8363} * 16 * kSemitonePeriods[note % 12]) >> (note / 12 < 16 ? note / 12 : 16);
  return static_cast<int32_t>(scaled / middleCRate);
}

const FormatRules kS3mRules = {PlayRowByChannel, PlayTickByChannel, StartRow, ContinueRow, 100, TimeRow, nullptr};

}  // namespace mgm
