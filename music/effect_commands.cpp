// Effect commands and the volume column, found through tables indexed by
// the effect number (and by x for the extended commands).
#include "music/effect_commands.h"

#include <atomic>
#include <cstdint>

#include "music/envelopes.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "music/song_passes.h"

namespace mgm {
namespace {

using Action = void (*)(EffectContext& context, uint32_t x, uint32_t y);

// round(127 x sin(pi x i / 32)): the vibrato and tremolo sine, half a period.
constexpr uint8_t kHalfSine[32] = {0,   12,  25,  37,  49,  60,  71,  81,  90,  98,  106,
                                   112, 117, 122, 125, 126, 127, 126, 125, 122, 117, 112,
                                   106, 98,  90,  81,  71,  60,  49,  37,  25,  12};

bool LinearTable(const Song& song) { return (song.flags & 1) != 0; }

int32_t AtLeast(int64_t value, int64_t low) { return static_cast<int32_t>(value < low ? low : value); }

void SetFlags(Channel* channel, uint8_t flags) { channel->flags |= flags; }
void ClearFlags(Channel* channel, uint8_t flags) { channel->flags &= static_cast<uint8_t>(~flags); }

// --- shared steps -----------------------------------------------------------

void VolumeSlide(Channel* channel) {
  uint32_t x = channel->volSlideMemory >> 4;
  uint32_t y = channel->volSlideMemory & 15;
  channel->volume = x != 0 ? AddSaturated(channel->volume, x) : AddSaturated(channel->volume, -int64_t{y});
  SetFlags(channel, UPDATE_VOLUME);
}

void TonePortamentoSetUp(Channel* channel) {
  channel->portaTarget = channel->notePeriod;
  ClearFlags(channel, UPDATE_PITCH | UPDATE_TRIGGER);
}

void TonePortamentoStep(Channel* channel) {
  SetFlags(channel, UPDATE_PITCH);
  int64_t speed = 4 * static_cast<int64_t>(channel->tonePortaSpeed);
  int64_t period = channel->period;
  int64_t target = channel->portaTarget;
  channel->period = static_cast<int32_t>(period > target ? (period - speed > target ? period - speed : target)
                                                         : (period + speed < target ? period + speed : target));
}

// FT2's vibrato sine, half a period of amplitude 255.
constexpr uint8_t kVibratoSine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                      224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                      212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// The vibrato swings (waveform value x depth) / 32 period units (64 to the
// semitone) and starts by lowering the pitch: the frequency falls with the
// period, and in the linear table rises with periodDelta.
void VibratoStep(Channel* channel, bool linear) {
  const uint32_t p = channel->vibratoPos & 63u;
  channel->vibratoPos = static_cast<uint8_t>((p + channel->vibratoSpeed) & 63u);
  // The swing's size over each half of the cycle; the second half raises
  // the pitch. The ramp lowers it more and more over the first half, then
  // jumps to its highest and falls back towards the note.
  const uint32_t half = p & 31u;
  uint32_t size = 255;
  if ((channel->waveControl & 3) == 0) size = kVibratoSine[half];
  if ((channel->waveControl & 3) == 1) size = p < 32 ? 8 * half : 255 - 8 * half;
  int32_t swing = static_cast<int32_t>((size * (channel->vibratoDepth & 15u)) >> 5);
  if ((p < 32) == linear) swing = -swing;
  channel->periodDelta = swing;
  channel->vibratoDelta = swing;
  SetFlags(channel, UPDATE_PITCH);
}

// On a row's first tick the vibrato does not step: a note starts at its own
// pitch, and without one the last tick's swing goes on.
void VibratoHold(EffectContext& c) {
  if (c.channel->flags & UPDATE_TRIGGER) return;
  c.channel->periodDelta = c.channel->vibratoDelta;
}

void TremoloStep(Channel* channel) {
  channel->volumeDelta =
      Oscillate(&channel->tremoloPos, channel->tremoloSpeed, channel->tremoloDepth, (channel->waveControl >> 4) & 3);
  channel->tremoloDelta = channel->volumeDelta;
  SetFlags(channel, UPDATE_VOLUME);
}

// The tremor's phase lives in tremorCount: bit 7 set while sounding, the low
// bits the ticks left in the phase. It steps on ticks >= 1 only; tick 0
// keeps the phase the last tick left, silent or sounding.
void TremorSilence(Channel* channel) {
  SetFlags(channel, UPDATE_VOLUME);
  if (channel->tremorMuted) channel->volumeDelta = AddSaturated(0, -int64_t{channel->volume});
}

void TremorStep(Channel* channel) {
  uint32_t sounding = channel->tremorCount & 0x80u;
  int32_t left = static_cast<int32_t>(channel->tremorCount & 0x7Fu) - 1;
  if (left < 0) {
    sounding = sounding != 0 ? 0 : 0x80u;
    left = sounding != 0 ? channel->tremorOn : channel->tremorOff;
  }
  channel->tremorCount = static_cast<uint8_t>(sounding | (static_cast<uint32_t>(left) & 0x7Fu));
  channel->tremorMuted = sounding == 0 ? 1 : 0;
  TremorSilence(channel);
}

// Which arpeggio note plays on a tick, from the ticks left in the row as
// FT2 counts them (speed - tick): 0 the base, 1 +x, 2 +y. FT2's table has 16
// entries; a longer row reads the bytes after it, which give the base at 16
// and +y beyond.
uint32_t ArpeggioChoice(uint32_t ticksLeft) {
  if (ticksLeft < 16) return ticksLeft % 3;
  return ticksLeft == 16 ? 0 : 2;
}

// The note nearest to the channel's period on the semitone grid of the
// sample, so that the offsets follow a slid pitch from a whole note.
// Periods fall as the note rises: the first note at or above the pitch, or
// the one below it when that is nearer (the higher one when both are).
int32_t NearestNote(const Song& song, int32_t period, int32_t finetune) {
  int32_t low = 0, high = 131;
  while (low < high) {
    const int32_t middle = (low + high) / 2;
    if (NotePeriod(song, middle, finetune) <= period) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  if (low > 0 && int64_t{NotePeriod(song, low - 1, finetune)} - period < int64_t{period} - NotePeriod(song, low, finetune))
    return low - 1;
  return low;
}

void ArpeggioStep(EffectContext& context, uint32_t x, uint32_t y) {
  Channel* channel = context.channel;
  const uint32_t speed = context.song->speed > 0 ? static_cast<uint32_t>(context.song->speed) : 1;
  const uint32_t inRow = static_cast<uint32_t>(context.song->tick) % speed;
  const uint32_t choice = ArpeggioChoice(speed - inRow);
  if (choice != 0) {
    const int32_t d = static_cast<int32_t>(choice == 1 ? x : y);
    const int32_t finetune = channel->noteFinetune;
    const int64_t target = NotePeriod(*context.song, NearestNote(*context.song, channel->period, finetune) + d, finetune);
    // The frequency falls with the period, and in the linear table rises
    // with periodDelta.
    channel->periodDelta = LinearTable(*context.song) ? AddSaturated(channel->period, -target)
                                                      : AddSaturated(0, target - channel->period);
  }
  SetFlags(channel, UPDATE_PITCH);
}

// A slide of the period up by `amount`. In the Amiga table a slide (1xx,
// E1x, X1x) past the smallest period silences the voice until the next
// note, whatever the period does after it; the period stays at the
// smallest. In the linear table 1xx stops there (`stopAtOne`) and the fine
// slides go on.
void SlidePeriodUp(EffectContext& c, int64_t amount, bool stopAtOne) {
  int64_t period = int64_t{c.channel->period} - amount;
  const bool amiga = !LinearTable(*c.song);
  if (period < 1 && (stopAtOne || amiga)) {
    period = 1;
    if (amiga) {
      c.channel->periodSilenced = 1;
      SetFlags(c.channel, UPDATE_VOLUME);
    }
  }
  c.channel->period = AddSaturated(0, period);
}

// One tick of Rxy: the y-th tick counted since the last retrigger starts
// the note again, with the volume change x.
void MultiRetriggerCount(Channel* channel) {
  if (channel->retrigInterval == 0) return;
  channel->retrigTicks = static_cast<uint8_t>(channel->retrigTicks + 1);
  if (channel->retrigTicks < channel->retrigInterval) return;
  channel->retrigTicks = 0;
  SetFlags(channel, UPDATE_TRIGGER);
  if (channel->retrigVolume != 0) {
    channel->volume = RetriggerVolume(channel->retrigVolume, channel->volume);
    SetFlags(channel, UPDATE_VOLUME);
  }
}

// The start of a note held back by the note delay, as a row would start it:
// an instrument number in the cell resets the volume and panning, the
// envelopes start from their first point on this very tick (so an envelope
// that starts low is heard low), and a key-off in the cell releases the
// note, after which the envelopes still restart.
void StartDelayedNote(EffectContext& context) {
  Channel* channel = context.channel;
  const Cell* cell = context.cell;
  // A key-off starts no note: the sounding note keeps its instrument and
  // sample, and an instrument number beside it resets the volume from them.
  if (cell->note < 97) {
    channel->noteInstrument = channel->instrument;
    context.instrument = NoteInstrument(*context.song, channel);
    context.sample = NoteSample(channel, context.instrument);
  }
  if (cell->note >= 97) {
    ReleaseNote(channel, context.instrument, true);
  } else {
    channel->period = channel->notePeriod;
    channel->periodSilenced = 0;
    SetFlags(channel, UPDATE_TRIGGER | UPDATE_PITCH);
  }
  if (cell->instrument != 0) {
    channel->volume = context.sample->volume;
    channel->panning = context.sample->panning;
    SetFlags(channel, UPDATE_PANNING);
  }
  channel->fadeoutVolume = 65536;
  channel->volEnvLevel = 64;
  channel->panEnvLevel = 32;
  RestartEnvelopes(channel);
  ResetOscillatorPositions(channel);
  if (context.instrument->volType & 1) StepEnvelope(channel, context.instrument, VOLUME_ENVELOPE);
  if (context.instrument->panType & 1) StepEnvelope(channel, context.instrument, PANNING_ENVELOPE);
  SetFlags(channel, UPDATE_VOLUME);
  RunVolumeColumnRow(channel, cell->volume);
}

void SampleOffset(EffectContext& context, uint32_t param) {
  Channel* channel = context.channel;
  // Beside a volume-column tone portamento the offset is not even stored.
  if (param != 0 && context.cell->volume < 0xF0) channel->sampleOffsetMemory = static_cast<int32_t>(param * 256);
  // The offset belongs to this row's note: without one (no note, or a tone
  // portamento) it does nothing, and later notes start from 0.
  if ((channel->flags & UPDATE_TRIGGER) == 0) return;
  int64_t end = static_cast<int64_t>(context.sample->loopStart) + context.sample->loopLength;
  Voice* voice = channel->voice;
  if (channel->sampleOffsetMemory < end) {
    if (voice != nullptr) voice->startOffset = static_cast<uint32_t>(channel->sampleOffsetMemory);
    return;
  }
  // At or beyond the end the note sounds nothing: it starts on the empty
  // sample, and the note before it fades out as at any new note.
  context.sample = gEmptySample;
}

void PatternLoop(Song& song, uint32_t y, Channel* channel) {
  if (y == 0) {
    channel->loopRow = song.row;
    return;
  }
  bool jump;
  if (channel->loopCount == 0) {
    channel->loopCount = static_cast<uint8_t>(y);
    jump = true;
  } else {
    channel->loopCount = static_cast<uint8_t>(channel->loopCount - 1);
    jump = channel->loopCount != 0;
  }
  if (jump) {
    song.nextRow.store(channel->loopRow, std::memory_order_relaxed);
    // Kept for the pattern's end: the next pattern starts at this row.
    song.breakRow = channel->loopRow;
  }
}

// --- extended commands (effect 14, by x) -------------------------------------

void FinePortaUp(EffectContext& c, uint32_t, uint32_t y) {
  if (y != 0) c.channel->finePortaUpMemory = static_cast<uint8_t>(y);
  SlidePeriodUp(c, 4 * int64_t{c.channel->finePortaUpMemory}, false);
}
void FinePortaDown(EffectContext& c, uint32_t, uint32_t y) {
  if (y != 0) c.channel->finePortaDownMemory = static_cast<uint8_t>(y);
  c.channel->period = AddSaturated(c.channel->period, 4 * int64_t{c.channel->finePortaDownMemory});
}
void VibratoControl(EffectContext& c, uint32_t, uint32_t y) {
  c.channel->waveControl = static_cast<uint8_t>((c.channel->waveControl & 0xF0) | y);
}
// The row's note already took this finetune for its pitch (the sample itself
// is shared and stays as loaded).
void SetFinetune(EffectContext& c, uint32_t, uint32_t y) {
  c.channel->noteFinetune = (static_cast<int32_t>(y) - 8) * 16;
}
void PatternLoopRow(EffectContext& c, uint32_t, uint32_t y) { PatternLoop(*c.song, y, c.channel); }
void TremoloControl(EffectContext& c, uint32_t, uint32_t y) {
  c.channel->waveControl = static_cast<uint8_t>((c.channel->waveControl & 0x0F) | (y << 4));
}
void SetCoarsePanning(EffectContext& c, uint32_t, uint32_t y) {
  c.channel->panning = static_cast<int32_t>(16 * y);
  SetFlags(c.channel, UPDATE_PANNING);
}
// EA and EB each keep their own memory.
void FineVolumeUp(EffectContext& c, uint32_t, uint32_t y) {
  if (y != 0) c.channel->fineVolSlideUpMemory = static_cast<uint8_t>(y);
  c.channel->volume = AddSaturated(c.channel->volume, c.channel->fineVolSlideUpMemory);
}
void FineVolumeDown(EffectContext& c, uint32_t, uint32_t y) {
  if (y != 0) c.channel->fineVolSlideDownMemory = static_cast<uint8_t>(y);
  c.channel->volume = AddSaturated(c.channel->volume, -int64_t{c.channel->fineVolSlideDownMemory});
}
// Until the delay's tick the note that plays goes on: its pitch, volume and
// panning as before the row, its envelopes and fade-out running.
void NoteDelayRow(EffectContext& c, uint32_t, uint32_t y) {
  if (y == 0) return;
  c.channel->period = c.savedPeriod;
  c.channel->volume = c.savedVolume;
  c.channel->panning = c.savedPanning;
  ClearFlags(c.channel, UPDATE_TRIGGER);
}
// EC0 cuts on the row's first tick; later ticks are the tick action's.
void NoteCutRow(EffectContext& c, uint32_t, uint32_t y) {
  if (y == 0) c.channel->volume = 0;
}
void PatternDelay(EffectContext& c, uint32_t, uint32_t y) {
  c.song->patternDelayTicks = static_cast<int32_t>(y) * c.song->speed;
}

void RetriggerNote(EffectContext& c, uint32_t, uint32_t y) {
  if (y != 0 && static_cast<uint32_t>(c.song->tick) % y == 0) {
    SetFlags(c.channel, UPDATE_TRIGGER | UPDATE_VOLUME | UPDATE_PITCH);
  }
}
void NoteCut(EffectContext& c, uint32_t, uint32_t y) {
  if (static_cast<uint32_t>(c.song->tick) == y) {
    c.channel->volume = 0;
    SetFlags(c.channel, UPDATE_VOLUME);
  }
}
// The delay counts within each repeat of a delayed row (EEx): a delay
// at or beyond the speed never starts, a shorter one starts in every repeat.
void NoteDelayTick(EffectContext& c, uint32_t, uint32_t y) {
  uint32_t speed = static_cast<uint32_t>(c.song->speed);
  if (y != 0 && speed != 0 && static_cast<uint32_t>(c.song->tick) % speed == y) StartDelayedNote(c);
}

constexpr Action kExtendedRowActions[16] = {
    nullptr,        FinePortaUp,      FinePortaDown, nullptr,       VibratoControl, SetFinetune,
    PatternLoopRow, TremoloControl,   SetCoarsePanning, nullptr,    FineVolumeUp,   FineVolumeDown,
    NoteCutRow,     NoteDelayRow,     PatternDelay,  nullptr,
};
constexpr Action kExtendedTickActions[16] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, RetriggerNote, nullptr, nullptr, NoteCut, NoteDelayTick, nullptr, nullptr,
};

// --- row actions (tick 0), by effect number ---------------------------------

uint8_t Param(uint32_t x, uint32_t y) { return static_cast<uint8_t>((x << 4) | y); }

void PortamentoRow(EffectContext& c, uint32_t x, uint32_t y) {
  if (Param(x, y) != 0) c.channel->portaMemory = Param(x, y);
}
// Beside a volume-column portamento F1 ... FF the column's speed is the one
// kept; both then slide on every tick.
void TonePortamentoRow(EffectContext& c, uint32_t x, uint32_t y) {
  const bool columnSpeed = c.cell->volume > 0xF0;
  if (Param(x, y) != 0 && !columnSpeed) c.channel->tonePortaSpeed = Param(x, y);
  TonePortamentoSetUp(c.channel);
}
void VibratoRow(EffectContext& c, uint32_t x, uint32_t y) {
  if (x != 0) c.channel->vibratoSpeed = static_cast<uint8_t>(x);
  if (y != 0) c.channel->vibratoDepth = static_cast<uint8_t>(y);
  VibratoHold(c);
}
void TonePortamentoVolumeSlideRow(EffectContext& c, uint32_t x, uint32_t y) {
  if (Param(x, y) != 0) c.channel->volSlideMemory = Param(x, y);
  TonePortamentoSetUp(c.channel);
}
void VibratoVolumeSlideRow(EffectContext& c, uint32_t x, uint32_t y) {
  if (Param(x, y) != 0) c.channel->volSlideMemory = Param(x, y);
  VibratoHold(c);
}
// As the vibrato, the tremolo holds its last swing on the first tick of a
// row without a note (the stored volume never takes it).
void TremoloRow(EffectContext& c, uint32_t x, uint32_t y) {
  if (x != 0) c.channel->tremoloSpeed = static_cast<uint8_t>(x);
  if (y != 0) c.channel->tremoloDepth = static_cast<uint8_t>(y);
  if ((c.channel->flags & UPDATE_TRIGGER) == 0) c.channel->volumeDelta = c.channel->tremoloDelta;
}
void SetPanningRow(EffectContext& c, uint32_t x, uint32_t y) {
  c.channel->panning = Param(x, y);
  SetFlags(c.channel, UPDATE_PANNING);
}
void SampleOffsetRow(EffectContext& c, uint32_t x, uint32_t y) { SampleOffset(c, Param(x, y)); }
void VolumeSlideRow(EffectContext& c, uint32_t x, uint32_t y) {
  if (Param(x, y) != 0) c.channel->volSlideMemory = Param(x, y);
}
void PositionJumpRow(EffectContext& c, uint32_t x, uint32_t y) {
  uint32_t order = Param(x, y);
  c.song->nextOrder.store(order < c.song->songLength ? static_cast<int32_t>(order) : 0, std::memory_order_relaxed);
  c.song->nextRow.store(0, std::memory_order_relaxed);
  if (c.rowJumped != nullptr) *c.rowJumped = true;
}
void SetVolumeRow(EffectContext& c, uint32_t x, uint32_t y) { c.channel->volume = Param(x, y); }
void PatternBreakRow(EffectContext& c, uint32_t x, uint32_t y) {
  c.song->nextRow.store(static_cast<int32_t>(10 * x + y), std::memory_order_relaxed);
  if (c.rowJumped == nullptr || !*c.rowJumped) {
    int32_t order = c.song->order + 1 < c.song->songLength ? c.song->order + 1 : 0;
    c.song->nextOrder.store(order, std::memory_order_relaxed);
  }
}
void ExtendedRow(EffectContext& c, uint32_t x, uint32_t y) {
  if (kExtendedRowActions[x] != nullptr) kExtendedRowActions[x](c, x, y);
}
void SpeedRow(EffectContext& c, uint32_t x, uint32_t y) {
  uint32_t param = Param(x, y);
  // F00 is ignored, as FT2 does: the song plays on at its speed.
  if (param == 0) return;
  if (param < 32) {
    c.song->speed = static_cast<int32_t>(param);
  } else {
    SetTickFrames(*c.song, param);
  }
}
// The global volume stays within 0 ... 64, so a slide back from either end
// is heard at once.
void GlobalVolumeRow(EffectContext& c, uint32_t x, uint32_t y) {
  c.song->globalVolume = Param(x, y) < 64 ? Param(x, y) : 64;
}
void GlobalVolumeSlideRow(EffectContext& c, uint32_t x, uint32_t y) {
  if (Param(x, y) != 0) c.song->globalVolumeSlideMemory = Param(x, y);
}
void EnvelopePositionRow(EffectContext& c, uint32_t x, uint32_t y) {
  SetEnvelopePosition(c.channel, c.instrument, Param(x, y));
}
void PanningSlideRow(EffectContext& c, uint32_t x, uint32_t y) {
  if (Param(x, y) != 0) {
    c.channel->panSlideMemory = Param(x, y);
    SetFlags(c.channel, UPDATE_PANNING);
  }
}
// Rxy counts ticks on from the rows before (and through a pattern delay's
// repeats): a row's note starts the count afresh, a row without one counts
// its first tick too.
void MultiRetriggerRow(EffectContext& c, uint32_t x, uint32_t y) {
  if (Param(x, y) != 0) {
    c.channel->retrigVolume = static_cast<uint8_t>(x);
    c.channel->retrigInterval = static_cast<uint8_t>(y);
  }
  if (c.channel->flags & UPDATE_TRIGGER) {
    c.channel->retrigTicks = 0;
    return;
  }
  MultiRetriggerCount(c.channel);
}
void TremorRow(EffectContext& c, uint32_t x, uint32_t y) {
  if (Param(x, y) != 0) {
    c.channel->tremorOn = static_cast<uint8_t>(x);
    c.channel->tremorOff = static_cast<uint8_t>(y);
  }
  TremorSilence(c.channel);
}
void ExtraFinePortamentoRow(EffectContext& c, uint32_t x, uint32_t y) {
  Channel* channel = c.channel;
  if (x == 1) {
    if (y != 0) channel->xfinePortaUpMemory = static_cast<uint8_t>(y);
    SlidePeriodUp(c, channel->xfinePortaUpMemory, false);
  } else if (x == 2) {
    if (y != 0) channel->xfinePortaDownMemory = static_cast<uint8_t>(y);
    channel->period = AddSaturated(channel->period, channel->xfinePortaDownMemory);
  }
}

constexpr Action kRowActions[34] = {
    nullptr,                 // 0 arpeggio
    PortamentoRow,           // 1
    PortamentoRow,           // 2
    TonePortamentoRow,       // 3
    VibratoRow,              // 4
    TonePortamentoVolumeSlideRow,  // 5
    VibratoVolumeSlideRow,   // 6
    TremoloRow,              // 7
    SetPanningRow,           // 8
    SampleOffsetRow,         // 9
    VolumeSlideRow,          // A
    PositionJumpRow,         // B
    SetVolumeRow,            // C
    PatternBreakRow,         // D
    ExtendedRow,             // E
    SpeedRow,                // F
    GlobalVolumeRow,         // G
    GlobalVolumeSlideRow,    // H
    nullptr, nullptr,        // I, J
    nullptr,                 // K: K00 is done by the row itself
    EnvelopePositionRow,     // L
    nullptr, nullptr, nullptr,  // M, N, O
    PanningSlideRow,         // P
    nullptr,                 // Q
    MultiRetriggerRow,       // R
    nullptr,                 // S
    TremorRow,               // T
    nullptr, nullptr, nullptr,  // U, V, W
    ExtraFinePortamentoRow,  // X
};

// --- tick actions (ticks >= 1), by effect number ----------------------------

void ArpeggioTick(EffectContext& c, uint32_t x, uint32_t y) {
  if (Param(x, y) != 0) ArpeggioStep(c, x, y);
}
void PortamentoUpTick(EffectContext& c, uint32_t, uint32_t) {
  SlidePeriodUp(c, 4 * int64_t{c.channel->portaMemory}, true);
  c.channel->periodDelta = 0;
  SetFlags(c.channel, UPDATE_PITCH);
}
void PortamentoDownTick(EffectContext& c, uint32_t, uint32_t) {
  c.channel->period = AtLeast(AddSaturated(c.channel->period, 4 * int64_t{c.channel->portaMemory}), 1);
  c.channel->periodDelta = 0;
  SetFlags(c.channel, UPDATE_PITCH);
}
void TonePortamentoTick(EffectContext& c, uint32_t, uint32_t) { TonePortamentoStep(c.channel); }
void VibratoTick(EffectContext& c, uint32_t, uint32_t) { VibratoStep(c.channel, LinearTable(*c.song)); }
void TonePortamentoVolumeSlideTick(EffectContext& c, uint32_t, uint32_t) {
  TonePortamentoStep(c.channel);
  VolumeSlide(c.channel);
}
void VibratoVolumeSlideTick(EffectContext& c, uint32_t, uint32_t) {
  VibratoStep(c.channel, LinearTable(*c.song));
  VolumeSlide(c.channel);
}
void TremoloTick(EffectContext& c, uint32_t, uint32_t) { TremoloStep(c.channel); }
void VolumeSlideTick(EffectContext& c, uint32_t, uint32_t) { VolumeSlide(c.channel); }
void ExtendedTick(EffectContext& c, uint32_t x, uint32_t y) {
  if (kExtendedTickActions[x] != nullptr) kExtendedTickActions[x](c, x, y);
}
void GlobalVolumeSlideTick(EffectContext& c, uint32_t, uint32_t) {
  uint32_t x = c.song->globalVolumeSlideMemory >> 4;
  uint32_t y = c.song->globalVolumeSlideMemory & 15;
  const int64_t volume = int64_t{c.song->globalVolume} + (x != 0 ? int64_t{x} : -int64_t{y});
  c.song->globalVolume = static_cast<int32_t>(volume < 0 ? 0 : (volume > 64 ? 64 : volume));
}
void PanningSlideTick(EffectContext& c, uint32_t, uint32_t) {
  Channel* channel = c.channel;
  int64_t x = channel->panSlideMemory >> 4;
  int64_t y = channel->panSlideMemory & 15;
  int64_t panning = channel->panning;
  channel->panning = static_cast<int32_t>(x != 0 ? (panning + x < 255 ? panning + x : 255)
                                                 : (panning - y > 0 ? panning - y : 0));
  SetFlags(channel, UPDATE_PANNING);
}
void MultiRetriggerTick(EffectContext& c, uint32_t, uint32_t) { MultiRetriggerCount(c.channel); }
void TremorTick(EffectContext& c, uint32_t, uint32_t) { TremorStep(c.channel); }
// The release on tick xx; with a volume envelope the fade-out already takes
// its first step on that tick (the tick's own step ran before the release).
void KeyOffTick(EffectContext& c, uint32_t x, uint32_t y) {
  if (static_cast<uint32_t>(c.song->tick) != Param(x, y)) return;
  ReleaseNote(c.channel, c.instrument, true);
  if (c.instrument->volType & 1) StepFadeout(c.channel, c.instrument, true);
}

constexpr Action kTickActions[30] = {
    ArpeggioTick,                   // 0
    PortamentoUpTick,               // 1
    PortamentoDownTick,             // 2
    TonePortamentoTick,             // 3
    VibratoTick,                    // 4
    TonePortamentoVolumeSlideTick,  // 5
    VibratoVolumeSlideTick,         // 6
    TremoloTick,                    // 7
    nullptr,                        // 8
    nullptr,                        // 9
    VolumeSlideTick,                // A
    nullptr, nullptr, nullptr,      // B, C, D
    ExtendedTick,                   // E
    nullptr, nullptr,               // F, G
    GlobalVolumeSlideTick,          // H
    nullptr, nullptr,               // I, J
    KeyOffTick,                     // K
    nullptr, nullptr, nullptr, nullptr,  // L ... O
    PanningSlideTick,               // P
    nullptr,                        // Q
    MultiRetriggerTick,             // R
    nullptr,                        // S
    TremorTick,                     // T
};

// --- the multi-retrigger's volume changes, by x --------------------------------

// x 1 ... 5 subtract and 9 ... 13 add 1, 2, 4, 8 or 16; 6 takes two thirds,
// 7 halves, 14 takes one and a half, 15 doubles; 0 and 8 change nothing.
int64_t RetriggerChange(uint32_t x, int64_t v) {
  switch (x) {
    case 6: return (2 * v) / 3;
    case 7: return v >> 1;
    case 14: return (3 * v) >> 1;
    case 15: return 2 * v;
    default: break;
  }
  const uint32_t step = x & 7;
  if (step == 0 || step > 5) return v;
  const int64_t amount = int64_t{1} << (step - 1);
  return x < 8 ? v - amount : v + amount;
}

}  // namespace

int32_t AddSaturated(int32_t a, int64_t b) {
  int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

namespace {

// Whether the cell sets the channel's volume (an instrument number, a
// volume-column volume or effect C), which ends a silence that a tremor left
// behind; slides do not.
bool CellSetsVolume(const Cell& cell) {
  return cell.instrument != 0 || (cell.volume >= 0x10 && cell.volume <= 0x50) || cell.effect == 12;
}

// A tremor that stopped in its silent phase keeps the note silent on the
// rows after it, until a volume is set.
void KeepTremorSilence(EffectContext& context, bool rowStart) {
  Channel* channel = context.channel;
  if (!channel->tremorMuted || context.cell->effect == 29) return;
  if (CellSetsVolume(*context.cell)) {
    if (rowStart) channel->tremorMuted = 0;
    return;
  }
  TremorSilence(channel);
}

}  // namespace

void RunRowEffect(EffectContext& context) {
  uint32_t effect = context.cell->effect;
  if (effect < 34 && kRowActions[effect] != nullptr) {
    kRowActions[effect](context, context.cell->param >> 4, context.cell->param & 15);
  }
  KeepTremorSilence(context, true);
}

void RunRowTimingEffect(EffectContext& context) {
  const uint32_t effect = context.cell->effect, x = context.cell->param >> 4;
  if (effect == 11 || effect == 13 || effect == 15 || (effect == 14 && (x == 6 || x == 14)))
    kRowActions[effect](context, x, context.cell->param & 15);
}

void RunTickEffect(EffectContext& context) {
  uint32_t effect = context.cell->effect;
  if (effect < 30 && kTickActions[effect] != nullptr) {
    kTickActions[effect](context, context.cell->param >> 4, context.cell->param & 15);
  }
  KeepTremorSilence(context, false);
}

void RunVolumeColumnRow(Channel* channel, uint8_t volume) {
  int32_t y = volume & 15;
  switch (volume >> 4) {
    case 0x1: case 0x2: case 0x3: case 0x4:
      channel->volume = volume - 16;
      break;
    case 0x5:
      if (volume == 0x50) channel->volume = 64;
      break;
    // 6x and 7x slide on the later ticks only; the fine slides act here.
    case 0x8:
      channel->volume = AddSaturated(channel->volume, -y);
      break;
    case 0x9:
      channel->volume = AddSaturated(channel->volume, y);
      break;
    case 0xA:
      if (y != 0) channel->vibratoSpeed = static_cast<uint8_t>(y);
      if ((channel->flags & UPDATE_TRIGGER) == 0) channel->periodDelta = channel->vibratoDelta;
      break;
    case 0xB:
      if (y != 0) channel->vibratoDepth = static_cast<uint8_t>(y);
      if ((channel->flags & UPDATE_TRIGGER) == 0) channel->periodDelta = channel->vibratoDelta;
      break;
    case 0xC:
      channel->panning = 16 * y;
      SetFlags(channel, UPDATE_PANNING);
      break;
    case 0xD:
      channel->panning = AddSaturated(channel->panning, -y);
      SetFlags(channel, UPDATE_PANNING);
      break;
    case 0xE:
      channel->panning = AddSaturated(channel->panning, y);
      SetFlags(channel, UPDATE_PANNING);
      break;
    case 0xF:
      if (y != 0) channel->tonePortaSpeed = static_cast<uint8_t>(16 * y);
      ClearFlags(channel, UPDATE_TRIGGER);
      channel->portaTarget = channel->notePeriod;
      break;
    default:
      break;
  }
}

void RunVolumeColumnTick(const Song& song, Channel* channel, uint8_t volume) {
  int32_t y = volume & 15;
  switch (volume >> 4) {
    case 0x6:
      channel->volume = AddSaturated(channel->volume, -y);
      SetFlags(channel, UPDATE_VOLUME);
      break;
    case 0x7:
      channel->volume = AddSaturated(channel->volume, y);
      SetFlags(channel, UPDATE_VOLUME);
      break;
    case 0xA: case 0xB:
      VibratoStep(channel, LinearTable(song));
      break;
    case 0xD:
      channel->panning = AddSaturated(channel->panning, -y);
      SetFlags(channel, UPDATE_PANNING);
      break;
    case 0xE:
      channel->panning = AddSaturated(channel->panning, y);
      SetFlags(channel, UPDATE_PANNING);
      break;
    case 0xF:
      TonePortamentoStep(channel);
      break;
    default:
      break;
  }
}

int32_t RetriggerVolume(uint32_t x, int32_t volume) {
  return AddSaturated(0, RetriggerChange(x & 15, volume));
}

int32_t Oscillate(uint8_t* position, uint32_t speed, uint32_t depth, uint32_t waveform) {
  uint32_t p = *position & 63u;
  *position = static_cast<uint8_t>((p + speed) & 63u);
  int32_t w;
  switch (waveform & 3) {
    case 0:
      w = p < 32 ? kHalfSine[p] : -kHalfSine[p - 32];
      break;
    case 1:
      // Ramp down: +127 at position 0 to -127 at 63, positive in the first
      // half and negative in the second, like the square.
      w = 127 * (63 - 2 * static_cast<int32_t>(p)) / 63;
      break;
    default:
      w = p < 32 ? 127 : -127;
      break;
  }
  return (w * static_cast<int32_t>(depth & 0xFF)) >> 5;
}

void ResetOscillatorPositions(Channel* channel) {
  if ((channel->waveControl & 0x0F) < 4) channel->vibratoPos = 0;
  if ((channel->waveControl >> 4) < 4) channel->tremoloPos = 0;
  channel->tremorCount = 0;
  channel->tremorMuted = 0;
}

}  // namespace mgm
