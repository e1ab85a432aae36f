// ProTracker's rules: how a MOD's cells play, as ProTracker 2/3 plays them.
//
// Periods are kept four times ProTracker's (the unit the voice update and
// the XM Amiga table share), and sound at 3546895 Hz / period (the PAL
// Amiga's clock, as both xmp and openmpt123 play MODs).
//
// What keeps a memory and what does not (ProTracker 2.3's effect list):
// 3xx (speed), 4xy and 7xy (each nibble), 9xx (the offset) keep one; 1xx,
// 2xx, Axy, 5xy and 6xy's slide, E1x, E2x, EAx and EBx do not (a zero
// parameter does nothing). Slides 1xx, 2xx, E1x and E2x keep the period
// within 113 ... 856; tone portamento and vibrato are not held to it.
// Vibrato and tremolo act on ticks after the first only and leave the
// period and volume as they were; a new note restarts their waveforms
// unless E4x / E7x asked to keep them (4 ... 7).
#include <atomic>
#include <cstdint>

#include "music/amiga_periods.h"
#include "music/effect_commands.h"
#include "music/format_rules.h"
#include "music/sequencer.h"
#include "music/song.h"

namespace mgm {
namespace {

using Action = void (*)(EffectContext& context, uint32_t x, uint32_t y);

constexpr int32_t kMinPeriod = 4 * 113;
constexpr int32_t kMaxPeriod = 4 * 856;
// The stored note of table note 0 (mod_loader.cpp's offset, from 0).
constexpr int32_t kFirstTableNote = 24;
constexpr int64_t kPalClockTimesFour = 4 * 3546895;

// ProTracker's vibrato and tremolo sine: half a period, 0 ... 255.
constexpr uint8_t kVibratoSine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                      224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                      212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

const Instrument kNoInstrument = {};

int32_t Clamp(int64_t value, int64_t low, int64_t high) {
  return static_cast<int32_t>(value < low ? low : (value > high ? high : value));
}

const Instrument* InstrumentOf(const Song& song, uint32_t index) {
  if (song.instruments == nullptr || index >= song.numInstruments) return &kNoInstrument;
  return &song.instruments[index];
}

Sample* SampleOf(const Instrument* instrument) {
  return instrument->samples[0] != nullptr ? instrument->samples[0] : gEmptySample;
}

// The period (four times ProTracker's) of a stored note at a finetune.
int32_t NotePeriodOf(uint32_t note, int32_t finetune) {
  return 4 * AmigaNotePeriod(static_cast<int32_t>(note) - kFirstTableNote, finetune);
}

// ProTracker's waveforms at position 0 ... 63: sine, ramp down (from 255
// through 0 to -248), square; positive in the first half.
int32_t Wave(uint32_t position, uint32_t waveform) {
  const uint32_t p = position & 31;
  const bool second = (position & 32) != 0;
  int32_t w;
  switch (waveform & 3) {
    case 0: w = kVibratoSine[p]; break;
    case 1: w = static_cast<int32_t>(second ? p * 8 : 255 - p * 8); break;
    default: w = 255; break;
  }
  return second ? -w : w;
}

void SetFlags(Channel* channel, uint8_t flags) { channel->flags |= flags; }

// --- steps shared by several commands -----------------------------------------

void VolumeSlide(Channel* channel, uint32_t x, uint32_t y) {
  channel->volume = Clamp(int64_t{channel->volume} + (x != 0 ? int64_t{x} : -int64_t{y}), 0, 64);
  SetFlags(channel, UPDATE_VOLUME);
}

void TonePortamento(Channel* channel, int32_t finetune) {
  const int64_t speed = 4 * int64_t{channel->tonePortaSpeed};
  const int64_t period = channel->period, target = channel->portaTarget;
  if (period < target) channel->period = Clamp(period + speed, period, target);
  if (period > target) channel->period = Clamp(period - speed, target, period);
  // Glissando: the period heard is the semitone's at or below it.
  if (channel->glissando != 0) {
    const int32_t note = AmigaNoteAtOrBelow(channel->period / 4, finetune);
    channel->periodDelta = 4 * AmigaNotePeriod(note, finetune) - channel->period;
  }
  SetFlags(channel, UPDATE_PITCH);
}

void Vibrato(Channel* channel) {
  const int32_t w = Wave(channel->vibratoPos, channel->waveControl & 3);
  channel->periodDelta = 4 * ((w * static_cast<int32_t>(channel->vibratoDepth)) / 128);
  channel->vibratoPos = static_cast<uint8_t>((channel->vibratoPos + channel->vibratoSpeed) & 63);
  SetFlags(channel, UPDATE_PITCH);
}

void Tremolo(Channel* channel) {
  const int32_t w = Wave(channel->tremoloPos, (channel->waveControl >> 4) & 3);
  channel->volumeDelta = (w * static_cast<int32_t>(channel->tremoloDepth)) / 64;
  channel->tremoloPos = static_cast<uint8_t>((channel->tremoloPos + channel->tremoloSpeed) & 63);
  SetFlags(channel, UPDATE_VOLUME);
}

// The cell's note starts now: its period at the channel's finetune, from
// the sample of the latched instrument, at the start (9xx may move it).
void StartNote(EffectContext& c, uint32_t note) {
  Channel* channel = c.channel;
  channel->note = static_cast<uint8_t>(note);
  channel->noteInstrument = channel->instrument;
  c.instrument = InstrumentOf(*c.song, channel->noteInstrument);
  c.sample = SampleOf(c.instrument);
  channel->period = NotePeriodOf(note, channel->noteFinetune);
  channel->notePeriod = channel->period;
  if (channel->voice != nullptr) channel->voice->startOffset = 0;
  ResetOscillatorPositions(channel);
  SetFlags(channel, UPDATE_TRIGGER | UPDATE_PITCH | UPDATE_VOLUME);
}

// --- row actions (tick 0) --------------------------------------------------------

void TonePortamentoRow(EffectContext& c, uint32_t x, uint32_t y) {
  if ((x | y) != 0) c.channel->tonePortaSpeed = static_cast<uint8_t>(16 * x + y);
}
void VibratoRow(EffectContext& c, uint32_t x, uint32_t y) {
  if (x != 0) c.channel->vibratoSpeed = static_cast<uint8_t>(x);
  if (y != 0) c.channel->vibratoDepth = static_cast<uint8_t>(y);
}
void TremoloRow(EffectContext& c, uint32_t x, uint32_t y) {
  if (x != 0) c.channel->tremoloSpeed = static_cast<uint8_t>(x);
  if (y != 0) c.channel->tremoloDepth = static_cast<uint8_t>(y);
}
// The offset belongs to this row's note; one at or beyond the sample's end
// leaves the note its loop, or silence without one.
void SampleOffsetRow(EffectContext& c, uint32_t x, uint32_t y) {
  Channel* channel = c.channel;
  if ((x | y) != 0) channel->sampleOffsetMemory = static_cast<int32_t>(256 * (16 * x + y));
  if ((channel->flags & UPDATE_TRIGGER) == 0 || channel->voice == nullptr) return;
  const Sample* s = c.sample;
  if (channel->sampleOffsetMemory < s->length) {
    channel->voice->startOffset = static_cast<uint32_t>(channel->sampleOffsetMemory);
  } else if (s->loopType != 0) {
    channel->voice->startOffset = static_cast<uint32_t>(s->loopStart);
  } else {
    c.sample = gEmptySample;
  }
}
void PositionJumpRow(EffectContext& c, uint32_t x, uint32_t y) {
  const uint32_t order = 16 * x + y;
  c.song->nextOrder.store(order < c.song->songLength ? static_cast<int32_t>(order) : 0, std::memory_order_relaxed);
  c.song->nextRow.store(0, std::memory_order_relaxed);
  if (c.rowJumped != nullptr) *c.rowJumped = true;
}
void SetVolumeRow(EffectContext& c, uint32_t x, uint32_t y) {
  c.channel->volume = Clamp(16 * x + y, 0, 64);
}
// The row is written in decimal; beyond 63 it is the next pattern's first.
void PatternBreakRow(EffectContext& c, uint32_t x, uint32_t y) {
  const uint32_t row = 10 * x + y;
  c.song->nextRow.store(row <= 63 ? static_cast<int32_t>(row) : 0, std::memory_order_relaxed);
  if (c.rowJumped == nullptr || !*c.rowJumped) {
    const int32_t order = c.song->order + 1 < c.song->songLength ? c.song->order + 1 : 0;
    c.song->nextOrder.store(order, std::memory_order_relaxed);
  }
}
// Below 32 ticks a row, from 32 beats a minute. F00 is ignored, as both
// peers do.
void SpeedRow(EffectContext& c, uint32_t x, uint32_t y) {
  const uint32_t param = 16 * x + y;
  if (param == 0) return;
  if (param < 32) {
    // A pattern delay on this row counts rows of the new speed.
    Song& song = *c.song;
    if (song.patternDelayTicks != 0 && song.speed > 0)
      song.patternDelayTicks = song.patternDelayTicks / song.speed * static_cast<int32_t>(param);
    song.speed = static_cast<int32_t>(param);
  } else {
    SetTickFrames(*c.song, param);
  }
}

void FinePortaUp(EffectContext& c, uint32_t, uint32_t y) {
  c.channel->period = Clamp(int64_t{c.channel->period} - 4 * int64_t{y}, kMinPeriod, INT32_MAX);
}
void FinePortaDown(EffectContext& c, uint32_t, uint32_t y) {
  c.channel->period = Clamp(int64_t{c.channel->period} + 4 * int64_t{y}, INT32_MIN, kMaxPeriod);
}
void Glissando(EffectContext& c, uint32_t, uint32_t y) { c.channel->glissando = static_cast<uint8_t>(y); }
void VibratoWaveform(EffectContext& c, uint32_t, uint32_t y) {
  c.channel->waveControl = static_cast<uint8_t>((c.channel->waveControl & 0xF0) | y);
}
void SetFinetune(EffectContext& c, uint32_t, uint32_t y) {
  c.channel->noteFinetune = static_cast<int8_t>(y >= 8 ? static_cast<int32_t>(y) - 16 : static_cast<int32_t>(y));
}
void PatternLoop(EffectContext& c, uint32_t, uint32_t y) {
  Channel* channel = c.channel;
  if (y == 0) {
    channel->loopRow = c.song->row;
    return;
  }
  if (channel->loopCount == 0) {
    channel->loopCount = static_cast<uint8_t>(y);
  } else if (--channel->loopCount == 0) {
    return;
  }
  c.song->nextRow.store(channel->loopRow, std::memory_order_relaxed);
}
void TremoloWaveform(EffectContext& c, uint32_t, uint32_t y) {
  c.channel->waveControl = static_cast<uint8_t>((c.channel->waveControl & 0x0F) | (y << 4));
}
// E9x on the first tick restarts only a note the cell did not start.
void RetriggerRow(EffectContext& c, uint32_t, uint32_t y) {
  if (y != 0 && c.cell->note == 0) SetFlags(c.channel, UPDATE_TRIGGER);
}
void FineVolumeUp(EffectContext& c, uint32_t, uint32_t y) { c.channel->volume = Clamp(c.channel->volume + int64_t{y}, 0, 64); }
void FineVolumeDown(EffectContext& c, uint32_t, uint32_t y) { c.channel->volume = Clamp(c.channel->volume - int64_t{y}, 0, 64); }
void NoteCutRow(EffectContext& c, uint32_t, uint32_t y) {
  if (y == 0) c.channel->volume = 0;
}
void PatternDelay(EffectContext& c, uint32_t, uint32_t y) {
  if (c.song->patternDelayTicks == 0) c.song->patternDelayTicks = static_cast<int32_t>(y) * c.song->speed;
}

constexpr Action kExtendedRowActions[16] = {
    nullptr,       FinePortaUp,    FinePortaDown, Glissando,      VibratoWaveform, SetFinetune,
    PatternLoop,   TremoloWaveform, nullptr,      RetriggerRow,   FineVolumeUp,    FineVolumeDown,
    NoteCutRow,    nullptr,        PatternDelay,  nullptr,
};

void ExtendedRow(EffectContext& c, uint32_t x, uint32_t y) {
  if (kExtendedRowActions[x] != nullptr) kExtendedRowActions[x](c, x, y);
}

// 8xx and E8x are not ProTracker's: a MOD plays them as it does, as xmp
// does (openmpt123 pans with 8xx).
constexpr Action kRowActions[16] = {
    nullptr,          nullptr,         nullptr,         TonePortamentoRow,  // 0 1 2 3
    VibratoRow,       nullptr,         nullptr,         TremoloRow,         // 4 5 6 7
    nullptr,          SampleOffsetRow, nullptr,         PositionJumpRow,    // 8 9 A B
    SetVolumeRow,     PatternBreakRow, ExtendedRow,     SpeedRow,           // C D E F
};

// --- tick actions (ticks after the first) ----------------------------------------

// The channel's period as a note of its finetune's table, x or y semitones up.
void ArpeggioTick(EffectContext& c, uint32_t x, uint32_t y) {
  Channel* channel = c.channel;
  if ((x | y) == 0) return;
  const uint32_t k = static_cast<uint32_t>(c.song->tick) % 3;
  const int32_t step = static_cast<int32_t>(k == 1 ? x : k == 2 ? y : 0);
  const int32_t note = AmigaNoteAtOrBelow(channel->period / 4, channel->noteFinetune);
  channel->periodDelta = step == 0 ? 0 : 4 * AmigaNotePeriod(note + step, channel->noteFinetune) - channel->period;
  SetFlags(channel, UPDATE_PITCH);
}
void PortaUpTick(EffectContext& c, uint32_t x, uint32_t y) {
  c.channel->period = Clamp(int64_t{c.channel->period} - 4 * int64_t{16 * x + y}, kMinPeriod, INT32_MAX);
  SetFlags(c.channel, UPDATE_PITCH);
}
void PortaDownTick(EffectContext& c, uint32_t x, uint32_t y) {
  c.channel->period = Clamp(int64_t{c.channel->period} + 4 * int64_t{16 * x + y}, INT32_MIN, kMaxPeriod);
  SetFlags(c.channel, UPDATE_PITCH);
}
void TonePortamentoTick(EffectContext& c, uint32_t, uint32_t) { TonePortamento(c.channel, c.channel->noteFinetune); }
void VibratoTick(EffectContext& c, uint32_t, uint32_t) { Vibrato(c.channel); }
void TonePortamentoSlideTick(EffectContext& c, uint32_t x, uint32_t y) {
  TonePortamento(c.channel, c.channel->noteFinetune);
  VolumeSlide(c.channel, x, y);
}
void VibratoSlideTick(EffectContext& c, uint32_t x, uint32_t y) {
  Vibrato(c.channel);
  VolumeSlide(c.channel, x, y);
}
void TremoloTick(EffectContext& c, uint32_t, uint32_t) { Tremolo(c.channel); }
void VolumeSlideTick(EffectContext& c, uint32_t x, uint32_t y) { VolumeSlide(c.channel, x, y); }

uint32_t TickOfRow(const Song& song) {
  return song.speed > 0 ? static_cast<uint32_t>(song.tick) % static_cast<uint32_t>(song.speed) : 0;
}

void RetriggerTick(EffectContext& c, uint32_t, uint32_t y) {
  if (y != 0 && static_cast<uint32_t>(c.song->tick) % y == 0) SetFlags(c.channel, UPDATE_TRIGGER);
}
void NoteCutTick(EffectContext& c, uint32_t, uint32_t y) {
  if (TickOfRow(*c.song) == y) {
    c.channel->volume = 0;
    SetFlags(c.channel, UPDATE_VOLUME);
  }
}
// The delayed note starts on its tick (a delay of the speed or more never
// does); its instrument number set the volume on the row's first tick.
void NoteDelayTick(EffectContext& c, uint32_t, uint32_t y) {
  if (TickOfRow(*c.song) != y || c.cell->note == 0) return;
  StartNote(c, c.cell->note - 1u);
}

constexpr Action kExtendedTickActions[16] = {
    nullptr, nullptr,       nullptr, nullptr,     nullptr,       nullptr, nullptr, nullptr,
    nullptr, RetriggerTick, nullptr, nullptr,     NoteCutTick,   NoteDelayTick, nullptr, nullptr,
};

void ExtendedTick(EffectContext& c, uint32_t x, uint32_t y) {
  if (kExtendedTickActions[x] != nullptr) kExtendedTickActions[x](c, x, y);
}

constexpr Action kTickActions[16] = {
    ArpeggioTick,   PortaUpTick,     PortaDownTick,           TonePortamentoTick,  // 0 1 2 3
    VibratoTick,    TonePortamentoSlideTick, VibratoSlideTick, TremoloTick,        // 4 5 6 7
    nullptr,        nullptr,         VolumeSlideTick,         nullptr,             // 8 9 A B
    nullptr,        nullptr,         ExtendedTick,            nullptr,             // C D E F
};

// --- a channel's row and ticks ---------------------------------------------------

void SwapSample(Channel* channel, Sample* sample) {
  Voice* voice = channel->voice;
  if (voice == nullptr || voice->sample == nullptr || voice->sample == sample || voice->sample->loopType == 0) return;
  channel->noteInstrument = channel->instrument;
  voice->sample = sample->loopType != 0 ? sample : gEmptySample;
  voice->position = static_cast<uint32_t>(sample->loopType != 0 ? sample->loopStart : 0);
  voice->positionFraction = 0;
  voice->backward = 0;
}

// The voice update, at the PAL clock's pitch.
void ModUpdateVoice(Song& song, Channel* channel, const Sample* sample, const Instrument* instrument) {
  UpdateVoice(song, channel, sample, instrument);
  if ((channel->flags & UPDATE_PITCH) == 0 || channel->voice == nullptr) return;
  const int64_t period = int64_t{channel->period} + channel->periodDelta;
  const uint32_t hz = period > 0 ? static_cast<uint32_t>(kPalClockTimesFour / period) : 40;
  channel->voice->step = FrequencyStep(song, hz);
}

bool IsDelay(const Cell& cell) { return cell.effect == 14 && (cell.param >> 4) == 0xD && (cell.param & 15) != 0; }

void StartModRow(Song& song, Channel* channel, const Cell& cell, bool* rowJumped) {
  const bool portamento = cell.effect == 3 || cell.effect == 5;
  channel->volumeDelta = 0;
  channel->periodDelta = 0;
  channel->flags = UPDATE_PITCH | UPDATE_VOLUME;
  // An instrument number chooses the next note's sample and sets its volume
  // and finetune now. Alone, beside a looping note, it swaps the sample
  // too, as the Amiga does when the loop comes round (ProTracker's sample
  // swap, which openmpt123 plays; xmp does not): the new sample's loop, or
  // silence for one without.
  if (cell.instrument != 0 && cell.instrument <= song.numInstruments) {
    channel->instrument = static_cast<uint8_t>(cell.instrument - 1);
    Sample* sample = SampleOf(InstrumentOf(song, channel->instrument));
    channel->volume = sample->volume;
    channel->noteFinetune = sample->finetune;
    if (cell.note == 0) SwapSample(channel, sample);
  }
  const Instrument* instrument = InstrumentOf(song, channel->noteInstrument);
  EffectContext context{&song, channel, SampleOf(instrument), instrument, &cell,
                        channel->period, channel->volume, channel->panning, rowJumped};
  if (cell.note != 0) {
    // E5x tunes the note beside it.
    if (cell.effect == 14 && (cell.param >> 4) == 5) SetFinetune(context, 5, cell.param & 15u);
    if (portamento) {
      channel->portaTarget = NotePeriodOf(cell.note - 1u, channel->noteFinetune);
    } else if (!IsDelay(cell)) {
      StartNote(context, cell.note - 1u);
    }
  }
  if (cell.effect < 16 && kRowActions[cell.effect] != nullptr)
    kRowActions[cell.effect](context, cell.param >> 4, cell.param & 15u);
  ModUpdateVoice(song, channel, context.sample, context.instrument);
}

void TimeModRow(Song& song, Channel* channel, const Cell& cell, bool* rowJumped) {
  const uint32_t x = cell.param >> 4;
  if (cell.effect != 11 && cell.effect != 13 && cell.effect != 15 && !(cell.effect == 14 && (x == 6 || x == 14)))
    return;
  EffectContext context{&song, channel, gEmptySample, nullptr, &cell, 0, 0, 0, rowJumped};
  kRowActions[cell.effect](context, x, cell.param & 15u);
}

void ContinueModRow(Song& song, Channel* channel, const Cell& cell) {
  const Instrument* instrument = InstrumentOf(song, channel->noteInstrument);
  EffectContext context{&song, channel, SampleOf(instrument), instrument, &cell,
                        channel->period, channel->volume, channel->panning, nullptr};
  channel->volumeDelta = 0;
  channel->periodDelta = 0;
  channel->flags = 0;
  if (cell.effect < 16 && kTickActions[cell.effect] != nullptr)
    kTickActions[cell.effect](context, cell.param >> 4, cell.param & 15u);
  ModUpdateVoice(song, channel, context.sample, context.instrument);
}

}  // namespace

// Both peers play MODs with the Amiga's hard left and right brought half
// way to the centre.
const FormatRules kModRules = {PlayRowByChannel, PlayTickByChannel, StartModRow, ContinueModRow, 50, TimeModRow, nullptr};

}  // namespace mgm
