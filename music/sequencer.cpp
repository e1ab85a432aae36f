// Tick scheduling, the work of a row's first and later ticks, pitch, and the
// voice update that ends every channel's tick.
#include "music/sequencer.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "music/effect_commands.h"
#include "music/envelopes.h"
#include "music/song.h"
#include "music/song_passes.h"

namespace {

constexpr int64_t kOutputRate = 48000;
// Pending order meaning "past the last order": the restart position, which
// ends the pass. A jump asked for on the last row replaces it.
constexpr int32_t kWrapToRestart = -2;

// Stands in for a missing instrument (a song without instruments, or an
// index beyond the song's): no samples, no envelopes, no vibrato.
const Instrument kNoInstrument = {};

int32_t ClampToInt32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int64_t Clamp(int64_t value, int64_t low, int64_t high) {
  return value < low ? low : (value > high ? high : value);
}

bool LinearTable() { return (gSong.flags & 1) != 0; }

int32_t RestartOrder() {
  return gSong.restartPosition < gSong.songLength ? gSong.restartPosition : 0;
}

const Pattern* PatternAt(int32_t order) {
  if (gSong.patterns == nullptr || order < 0 || order >= 256) return nullptr;
  uint32_t number = gSong.orderTable[order];
  if (number >= gSong.numPatterns) return nullptr;
  return &gSong.patterns[number];
}

// The cells of the current row (one per channel), or null when its pattern
// stores none.
const Cell* CurrentRowCells() {
  const Pattern* pattern = PatternAt(gSong.order);
  if (pattern == nullptr || pattern->cells == nullptr) return nullptr;
  if (gSong.row < 0 || gSong.row >= pattern->rows) return nullptr;
  return pattern->cells + static_cast<int64_t>(gSong.row) * gSong.numChannels;
}

const Instrument* InstrumentAt(uint32_t index) {
  uint32_t count = gSong.numInstruments & 0xFF;
  if (gSong.instruments == nullptr || index >= count) return &kNoInstrument;
  return &gSong.instruments[index];
}

const Instrument* ChannelInstrument(const Channel* channel) { return InstrumentAt(channel->noteInstrument); }

Sample* ChannelSample(const Channel* channel, const Instrument* instrument) {
  if (channel->note >= 96) return gEmptySample;
  uint32_t number = instrument->keymap[channel->note];
  if (number < 16 && instrument->samples[number] != nullptr) return instrument->samples[number];
  return gEmptySample;
}

int32_t NotePeriod(int32_t note, const Sample* sample) {
  if (!LinearTable()) return AmigaPeriod(note, sample);
  return ClampToInt32(7680 - 64 * static_cast<int64_t>(note) - sample->finetune / 2);
}

// 13.375 x 2^(x / 12), rounded to even: the Amiga period of table entry x.
int64_t AmigaTableValue(int64_t x) {
  x = Clamp(x, -1024, 1024);
  double value = std::nearbyint(std::pow(2.0, static_cast<double>(x) * static_cast<double>(0.083333336f)) * 13.375);
  if (value > static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int64_t>(value);
}

// Output frequency of the channel's pitch this tick, in Hz.
uint32_t ChannelFrequency(const Channel* channel) {
  int64_t q = static_cast<int64_t>(channel->period) + channel->periodDelta;
  if (q <= 0) return 40;
  if (!LinearTable()) return static_cast<uint32_t>(14317456 / q);
  int64_t e = 4608 - static_cast<int64_t>(channel->period) + channel->periodDelta;
  double frequency =
      std::nearbyint(8363.0 * std::pow(2.0, static_cast<double>(e) * static_cast<double>(0.0013020834f)));
  if (frequency >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(frequency);
}

uint64_t FrequencyStep(uint32_t frequency) {
  uint64_t whole = frequency / kOutputRate;
  uint64_t fraction = ((frequency % kOutputRate) << 32) / kOutputRate;
  return (whole << 32) | fraction;
}

// The other voice of the pair `voice` belongs to (voices 2c and 2c + 1).
Voice* PartnerVoice(Voice* voice) {
  int64_t index = voice - gSong.voices;
  if (gSong.voices == nullptr || index < 0 || index >= 2 * static_cast<int64_t>(gSong.numChannels)) {
    return voice;
  }
  return gSong.voices + (index ^ 1);
}

// Moves the channel to its other voice, which takes over everything but the
// sample; the old voice fades out on its own sample.
Voice* HandOverVoice(Channel* channel, Voice* from) {
  Voice* to = PartnerVoice(from);
  if (to == from) return from;
  to->volume = from->volume;
  to->panning = from->panning;
  to->startOffset = from->startOffset;
  to->targetRight = from->targetRight;
  to->targetLeft = from->targetLeft;
  to->position = from->position;
  to->step = from->step;
  to->rampKey = from->rampKey;
  to->rampStepRight = from->rampStepRight;
  to->rampStepLeft = from->rampStepLeft;
  from->volume = 0;
  from->targetRight = 0;
  from->targetLeft = 0;
  channel->voice = to;
  return to;
}

void SetVoiceTargets(Voice* voice) {
  voice->targetRight = voice->volume * voice->panning / 255;
  voice->targetLeft = voice->volume * (255 - voice->panning) / 255;
}

void ResetVolumes(Channel* channel, const Sample* sample) {
  channel->volume = sample->volume;
  channel->panning = sample->panning;
  channel->flags |= UPDATE_VOLUME | UPDATE_PANNING;
}

void ResetForInstrumentNumber(Channel* channel, const Sample* sample) {
  ResetVolumes(channel, sample);
  channel->volEnvLevel = 64;
  channel->panEnvLevel = 32;
  channel->fadeoutVolume = 65536;
  RestartEnvelopes(channel);
  ResetOscillatorPositions(channel);
  channel->flags |= UPDATE_VOLUME | UPDATE_PANNING;
}

void ProcessRowChannel(Channel* channel, const Cell& cell, bool* rowJumped) {
  // K00 releases on tick 0 (Kxx waits for tick xx, its tick action); beside
  // a volume-column tone portamento it is dropped.
  bool keyOffNow = cell.effect == 20 && cell.param == 0 && cell.volume < 0xF0;
  // E90 starts the row's note, or the latched one, ignoring a portamento.
  bool retrigger = cell.effect == 14 && cell.param == 0x90;
  bool tonePortamento = cell.effect == 3 || cell.effect == 5 || (cell.volume >= 0xF0 && !retrigger);
  // ED1 ... EDF: the cell's note and instrument number act on the delay's
  // tick; until then the note that plays goes on (ED0 delays nothing).
  bool delayed = cell.effect == 14 && (cell.param >> 4) == 0xD && (cell.param & 15) != 0;
  // Without a note, E90 and a delay restart the latched note; beside K00 a
  // note is not played.
  uint32_t noteByte = cell.note;
  if (noteByte == 0 && (retrigger || delayed)) noteByte = channel->note + 1u;
  if (keyOffNow) noteByte = 0;
  bool hasNote = noteByte >= 1 && noteByte <= 96;
  if (!tonePortamento) {
    if (cell.instrument >= 1 && cell.instrument <= 128) channel->instrument = cell.instrument - 1;
    if (hasNote) {
      channel->note = static_cast<uint8_t>(noteByte - 1);
      if (!delayed) channel->noteInstrument = channel->instrument;
    }
  }
  const Instrument* instrument = ChannelInstrument(channel);
  Sample* sample = ChannelSample(channel, instrument);
  EffectContext context{channel,          sample,          instrument,         &cell,
                        channel->period,  channel->volume, channel->panning,   rowJumped};

  if (cell.effect != 7 && channel->lastEffect == 7) {
    channel->volume = AddSaturated(channel->volume, channel->volumeDelta);
  }
  channel->lastEffect = cell.effect;
  channel->volumeDelta = 0;
  channel->periodDelta = 0;
  channel->flags = UPDATE_PITCH | UPDATE_VOLUME;

  if (hasNote) {
    // A delayed note's pitch comes from the sample it will start.
    const Sample* noteSample = delayed ? ChannelSample(channel, InstrumentAt(channel->instrument)) : sample;
    int32_t note = static_cast<int32_t>(noteByte - 1) + noteSample->relativeNote;
    channel->effectiveNote = static_cast<uint8_t>(note);
    channel->notePeriod = NotePeriod(note, noteSample);
    if (!tonePortamento) channel->period = channel->notePeriod;
    channel->flags |= UPDATE_TRIGGER;
  }
  if (cell.instrument != 0 && !delayed) {
    // Beside a note-off (or K00) an instrument number only resets the
    // volumes: the envelopes and the fade-out run on, released.
    if (keyOffNow || cell.note >= 97) {
      ResetVolumes(channel, sample);
    } else {
      ResetForInstrumentNumber(channel, sample);
    }
  }
  // A note-off with an instrument number keeps the sample's volume; the
  // volume column acts after the release, so it can bring a cut note back.
  if ((cell.note >= 97 && !delayed) || keyOffNow) ReleaseNote(channel, instrument, cell.instrument == 0);
  RunVolumeColumnRow(channel, cell.volume);
  if (retrigger && hasNote) channel->flags |= UPDATE_TRIGGER;

  if (instrument->volType & 1) StepEnvelope(channel, instrument, VOLUME_ENVELOPE);
  if (instrument->panType & 1) StepEnvelope(channel, instrument, PANNING_ENVELOPE);
  if (channel->keyOff) StepFadeout(channel, instrument, false);

  RunRowEffect(context);
  // A sample offset beyond the end replaces the sample with the empty one.
  UpdateVoice(channel, context.sample, context.instrument);
}

void ProcessTickChannel(Channel* channel, const Cell& cell) {
  const Instrument* instrument = ChannelInstrument(channel);
  Sample* sample = ChannelSample(channel, instrument);
  EffectContext context{channel,         sample,          instrument,       &cell,
                        channel->period, channel->volume, channel->panning, nullptr};
  channel->volumeDelta = 0;
  channel->periodDelta = 0;
  channel->flags = 0;
  if (instrument->volType & 1) StepEnvelope(channel, instrument, VOLUME_ENVELOPE);
  if (instrument->panType & 1) StepEnvelope(channel, instrument, PANNING_ENVELOPE);
  if (channel->keyOff) StepFadeout(channel, instrument, true);
  RunVolumeColumnTick(channel, cell.volume);
  RunTickEffect(context);
  // A delayed note may have started with its own instrument and sample.
  UpdateVoice(channel, context.sample, context.instrument);
}

// Takes the pending position at a row start. False when the song has ended:
// this row would end its last pass; the position then stays pending.
bool TakePendingPosition(uint32_t passLimit) {
  int32_t nextOrder = gSong.nextOrder.load(std::memory_order_acquire);
  int32_t nextRow = gSong.nextRow.load(std::memory_order_relaxed);
  const bool wrapped = nextOrder == kWrapToRestart;
  int32_t order = gSong.order;
  int32_t row = gSong.row;
  if (wrapped) nextOrder = RestartOrder();
  if (nextOrder >= 0) order = nextOrder < gSong.songLength ? nextOrder : 0;
  if (nextRow >= 0) row = nextRow;
  if (nextOrder >= 0) gSong.breakRow = 0;  // a new pattern: no loop row kept
  // A row beyond the pattern (a break or loop into a shorter pattern) starts
  // the pattern from its top: no cell is addressed past a pattern's end.
  const Pattern* pattern = PatternAt(order);
  if (pattern == nullptr || row < 0 || row >= pattern->rows) row = 0;

  // A jump from outside starts the record afresh: it never ends the song.
  if (gSong.passRestart.exchange(0, std::memory_order_relaxed) != 0) BeginPass();
  if (PassEndsAt(order, row, wrapped)) {
    // Counted once, also when asked again after the song has ended here.
    if (!gSong.passEndCounted) ++gSong.passesDone;
    if (passLimit != 0 && gSong.passesDone >= passLimit) {
      gSong.passEndCounted = 1;
      return false;
    }
    BeginPass();
  }
  gSong.passEndCounted = 0;
  MarkRowPlayed(order, row);
  gSong.order = order;
  gSong.row = row;
  gSong.nextOrder.store(-1, std::memory_order_relaxed);
  gSong.nextRow.store(-1, std::memory_order_relaxed);
  return true;
}

// The position of the following row when no effect asked for one.
void SetNaturalNextPosition() {
  const Pattern* pattern = PatternAt(gSong.order);
  int32_t rows = pattern != nullptr ? pattern->rows : 0;
  const int32_t asked = gSong.nextRow.load(std::memory_order_relaxed);
  // A pattern loop back to a row this pattern does not have (its start row
  // set in a longer pattern) ends the pattern: the next one starts at row 0
  // and, after the last order, the first (no wrap: the loop's repeats are
  // no end), where xmp and openmpt123 go.
  const bool loopPastTheEnd = asked >= rows && gSong.nextOrder.load(std::memory_order_relaxed) == -1;
  if (asked != -1 && !loopPastTheEnd) return;
  if (gSong.row + 1 < rows && !loopPastTheEnd) {
    gSong.nextRow.store(gSong.row + 1, std::memory_order_relaxed);
    return;
  }
  // The next pattern starts where a pattern loop of this one last jumped
  // to, as in FT2 (both peers follow it).
  const bool last = gSong.order + 1 >= gSong.songLength;
  gSong.nextOrder.store(!last ? gSong.order + 1 : (loopPastTheEnd ? 0 : kWrapToRestart),
                        std::memory_order_relaxed);
  gSong.nextRow.store(loopPastTheEnd ? 0 : gSong.breakRow, std::memory_order_relaxed);
}

}  // namespace

const Instrument* NoteInstrument(const Channel* channel) { return ChannelInstrument(channel); }

Sample* NoteSample(const Channel* channel, const Instrument* instrument) {
  return ChannelSample(channel, instrument);
}

void SetTickFrames(uint32_t bpm) {
  uint32_t frames = bpm == 0 ? 120000u : 120000u / bpm;
  gSong.tickFrames = static_cast<int32_t>(frames > 0 ? frames : 1);
}

bool PlayTick(uint32_t passLimit) {
  if (gSong.tick == 0) {
    if (!TakePendingPosition(passLimit)) return true;
    ProcessRow();
    SetNaturalNextPosition();
  } else {
    ProcessTick();
  }
  gSong.tick = gSong.tick + 1;
  if (static_cast<int64_t>(gSong.tick) >= static_cast<int64_t>(gSong.speed) + gSong.patternDelayTicks) {
    gSong.tick = 0;
    gSong.patternDelayTicks = 0;
  }
  // Read after the row's effects, so a tempo change already sets this tick.
  gSong.tickFramesLeft = gSong.tickFrames > 0 ? gSong.tickFrames : 1;
  return false;
}

void ProcessRow() {
  const Cell* cells = CurrentRowCells();
  if (cells == nullptr || gSong.channels == nullptr) return;
  bool rowJumped = false;
  for (int32_t c = 0; c < gSong.numChannels; ++c) ProcessRowChannel(&gSong.channels[c], cells[c], &rowJumped);
}

void ProcessTick() {
  const Cell* cells = CurrentRowCells();
  if (cells == nullptr || gSong.channels == nullptr) return;
  for (int32_t c = 0; c < gSong.numChannels; ++c) ProcessTickChannel(&gSong.channels[c], cells[c]);
}

void UpdateVoice(Channel* channel, const Sample* sample, const Instrument* instrument) {
  StepAutoVibrato(channel, instrument != nullptr ? instrument : &kNoInstrument);
  Voice* voice = channel->voice;
  if (voice == nullptr) return;
  uint8_t flags = channel->flags;

  if (flags & UPDATE_TRIGGER) {
    if (voice->sample != nullptr) voice = HandOverVoice(channel, voice);
    voice->sample = sample != nullptr ? sample : gEmptySample;
    voice->positionFraction = 0;
    voice->currentRight = 0;
    voice->currentLeft = 0;
    voice->rampFrames = 0;
    voice->backward = 0;
    voice->position = voice->startOffset;
    voice->startOffset = 0;
  }

  if (flags & UPDATE_VOLUME) {
    // Both factors are bounded first so that the product cannot overflow;
    // beyond 2^20 the clamp below decides anyway.
    int64_t volume = Clamp(static_cast<int64_t>(channel->volume) + channel->volumeDelta, -(1 << 20), 1 << 20);
    int64_t global = Clamp(gSong.globalVolume, -(1 << 20), 1 << 20);
    int64_t a = Clamp(volume * 255 * global, 0, 1044480);
    int64_t envelope = Clamp(channel->volEnvLevel, 0, 64);
    int64_t fadeout = Clamp(channel->fadeoutVolume, 0, 65536);
    voice->volume = static_cast<int32_t>(Clamp((a * envelope * fadeout) >> 35, 0, 127));
    SetVoiceTargets(voice);
  }

  if (flags & UPDATE_PANNING) {
    int64_t panning = Clamp(channel->panning, -(1 << 24), 1 << 24);
    int64_t reach = (128 - std::llabs(panning - 128)) >> 5;
    int64_t envelope = Clamp(channel->panEnvLevel, -(1 << 24), 1 << 24);
    voice->panning = static_cast<int32_t>(Clamp(panning + (envelope - 32) * reach, 0, 255));
    SetVoiceTargets(voice);
  }

  if (channel->flags & UPDATE_PITCH) voice->step = FrequencyStep(ChannelFrequency(channel));
}

int32_t AmigaPeriod(int32_t note, const Sample* sample) {
  int64_t x = 132 - static_cast<int64_t>(note);
  int64_t base = AmigaTableValue(x);
  int64_t finetune = sample != nullptr ? sample->finetune : 0;
  int64_t distance = finetune >= 0 ? AmigaTableValue(x - 1) - base : base - AmigaTableValue(x + 1);
  return ClampToInt32(base + (finetune * distance) / 128);
}
