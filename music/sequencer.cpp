// Tick scheduling, the work of a row's first and later ticks, pitch, and the
// voice update that ends every channel's tick.
#include "music/sequencer.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "music/effect_commands.h"
#include "music/envelopes.h"
#include "music/format_rules.h"
#include "music/pitch_table.h"
#include "music/song.h"
#include "music/song_passes.h"

namespace mgm {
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

bool LinearTable(const Song& song) { return (song.flags & 1) != 0; }

int32_t RestartOrder(const Song& song) {
  return song.restartPosition < song.songLength ? song.restartPosition : 0;
}

const Pattern* PatternAt(const Song& song, int32_t order) {
  if (song.patterns == nullptr || order < 0 || order >= 256) return nullptr;
  uint32_t number = song.orderTable[order];
  if (number >= song.numPatterns) return nullptr;
  return &song.patterns[number];
}

const Instrument* InstrumentAt(const Song& song, uint32_t index) {
  uint32_t count = song.numInstruments & 0xFF;
  if (song.instruments == nullptr || index >= count) return &kNoInstrument;
  return &song.instruments[index];
}

const Instrument* ChannelInstrument(const Song& song, const Channel* channel) {
  return InstrumentAt(song, channel->noteInstrument);
}

// The sample the instrument plays for a note (0 ... 95), or the empty one.
Sample* SampleFor(uint32_t note, const Instrument* instrument) {
  if (note >= 96) return gEmptySample;
  uint32_t number = instrument->keymap[note];
  if (number < kMaxInstrumentSamples && instrument->samples[number] != nullptr) return instrument->samples[number];
  return gEmptySample;
}

Sample* ChannelSample(const Channel* channel, const Instrument* instrument) {
  return SampleFor(channel->note, instrument);
}


// E5x sets the finetune of the note on its own row, before its pitch.
int32_t RowFinetune(const Cell& cell, const Sample* sample) {
  if (cell.effect == 14 && (cell.param >> 4) == 5) return ((cell.param & 15) - 8) * 16;
  return sample->finetune;
}

// 13.375 x 2^(x / 12), rounded to even: the Amiga period of table entry x.
int64_t AmigaTableValue(int64_t x) {
  x = Clamp(x, -1024, 1024);
  double value = std::nearbyint(std::pow(2.0, static_cast<double>(x) * static_cast<double>(0.083333336f)) * 13.375);
  if (value > static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int64_t>(value);
}

// Output frequency of the channel's pitch this tick, in Hz.
uint32_t ChannelFrequency(const Song& song, const Channel* channel) {
  int64_t q = static_cast<int64_t>(channel->period) + channel->periodDelta;
  if (q <= 0) return 40;
  if (!LinearTable(song)) return static_cast<uint32_t>(14317456 / q);
  return LinearFrequency(4608 - static_cast<int64_t>(channel->period) + channel->periodDelta);
}


int64_t OutputRate(const Song& song) { return song.outputRate != 0 ? song.outputRate : kOutputRate; }


// The other voice of the pair `voice` belongs to (voices 2c and 2c + 1).
Voice* PartnerVoice(Song& song, Voice* voice) {
  int64_t index = voice - song.voices;
  if (song.voices == nullptr || index < 0 || index >= 2 * static_cast<int64_t>(song.numChannels)) {
    return voice;
  }
  return song.voices + (index ^ 1);
}

// Moves the channel to its other voice, which takes over everything (the
// new note then sets its sample, position and ramp); the old voice fades out
// on its own sample.
Voice* HandOverVoice(Song& song, Channel* channel, Voice* from) {
  Voice* to = PartnerVoice(song, from);
  if (to == from) return from;
  *to = *from;
  from->volume = 0;
  from->targetRight = 0;
  from->targetLeft = 0;
  channel->voice = to;
  return to;
}

// floor(sqrt(n)) in integers, the same on every platform.
uint32_t SquareRoot(uint32_t n) {
  uint32_t root = 0;
  for (uint32_t bit = uint32_t{1} << 30; bit != 0; bit >>= 2) {
    if (n >= root + bit) {
      n -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
  }
  return root;
}

// FT2's equal-power pan law: a side's gain is sqrt(share / 256) in 16.16,
// the right's share being the panning and the left's 256 minus it, so a
// centred voice (128) is 3 dB down on each side and equal on both.
uint32_t PanGain(uint32_t share) { return share >= 256 ? 65536 : SquareRoot(share << 24); }

// The voice's volume is 0 ... 127, so each product fits 32 bits.
void SetVoiceTargets(Voice* voice) {
  const uint32_t volume = static_cast<uint32_t>(Clamp(voice->volume, 0, 127));
  const uint32_t panning = static_cast<uint32_t>(Clamp(voice->panning, 0, 255));
  voice->targetRight = static_cast<int32_t>((volume * PanGain(panning) + 32768) >> 16);
  voice->targetLeft = static_cast<int32_t>((volume * PanGain(256 - panning) + 32768) >> 16);
}

// The voice's volume from the channel's, the global volume, the envelope
// and the fade-out.
void ApplyVolume(const Song& song, const Channel* channel, Voice* voice) {
  // Both factors are bounded first so that the product cannot overflow;
  // beyond 2^20 the clamp below decides anyway.
  int64_t volume = Clamp(static_cast<int64_t>(channel->volume) + channel->volumeDelta, -(1 << 20), 1 << 20);
  int64_t global = Clamp(song.globalVolume, -(1 << 20), 1 << 20);
  int64_t a = Clamp(volume * 255 * global, 0, 1044480);
  int64_t envelope = Clamp(channel->volEnvLevel, 0, 64);
  int64_t fadeout = Clamp(channel->fadeoutVolume, 0, 65536);
  voice->volume = channel->periodSilenced ? 0 : static_cast<int32_t>(Clamp((a * envelope * fadeout) >> 35, 0, 127));
  SetVoiceTargets(voice);
}

// Gxx and Hxy are heard at once on every channel, also on those processed
// before the one that changed the global volume.
void ApplyGlobalVolumeChange(Song& song, int32_t before) {
  if (song.globalVolume == before) return;
  for (int32_t c = 0; c < song.numChannels; ++c) {
    Channel* channel = &song.channels[c];
    if (channel->voice != nullptr) ApplyVolume(song, channel, channel->voice);
  }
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

void ProcessRowChannel(Song& song, Channel* channel, const Cell& cell, bool* rowJumped) {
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
  const uint8_t heldNote = channel->note;
  const uint8_t heldInstrument = channel->noteInstrument;
  if (!tonePortamento) {
    if (cell.instrument >= 1 && cell.instrument <= 128) channel->instrument = cell.instrument - 1;
    if (hasNote) {
      channel->note = static_cast<uint8_t>(noteByte - 1);
      if (!delayed) channel->noteInstrument = channel->instrument;
    }
  }
  const Instrument* instrument = ChannelInstrument(song, channel);
  Sample* sample = ChannelSample(channel, instrument);
  // A delayed note's pitch comes from the sample it will start; a tone
  // portamento's target from the one that sounds.
  const Sample* noteSample = delayed ? ChannelSample(channel, InstrumentAt(song, channel->instrument)) : sample;
  const int32_t note = static_cast<int32_t>(noteByte - 1) + noteSample->relativeNote;
  // A note that with its sample's relative note lies beyond C-0 ... A#9 is
  // none, as in FT2: the one before plays on; the instrument number still
  // applies.
  if (hasNote && (note < 0 || note > 118)) {
    hasNote = false;
    channel->note = heldNote;
    channel->noteInstrument = heldInstrument;
    instrument = ChannelInstrument(song, channel);
    sample = ChannelSample(channel, instrument);
  }
  EffectContext context{&song, channel,          sample,          instrument,         &cell,
                        channel->period,  channel->volume, channel->panning,   rowJumped};

  channel->lastEffect = cell.effect;
  channel->volumeDelta = 0;
  channel->periodDelta = 0;
  channel->flags = UPDATE_PITCH | UPDATE_VOLUME;

  if (hasNote) {
    channel->effectiveNote = static_cast<uint8_t>(note);
    const int32_t finetune = RowFinetune(cell, noteSample);
    channel->notePeriod = NotePeriod(song, note, finetune);
    if (!tonePortamento) {
      channel->period = channel->notePeriod;
      channel->noteFinetune = finetune;
      if (!delayed) channel->periodSilenced = 0;
    }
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
  UpdateVoice(song, channel, context.sample, context.instrument);
}

void ProcessTickChannel(Song& song, Channel* channel, const Cell& cell) {
  const Instrument* instrument = ChannelInstrument(song, channel);
  Sample* sample = ChannelSample(channel, instrument);
  EffectContext context{&song, channel,         sample,          instrument,       &cell,
                        channel->period, channel->volume, channel->panning, nullptr};
  channel->volumeDelta = 0;
  channel->periodDelta = 0;
  channel->flags = 0;
  if (instrument->volType & 1) StepEnvelope(channel, instrument, VOLUME_ENVELOPE);
  if (instrument->panType & 1) StepEnvelope(channel, instrument, PANNING_ENVELOPE);
  if (channel->keyOff) StepFadeout(channel, instrument, true);
  RunVolumeColumnTick(song, channel, cell.volume);
  RunTickEffect(context);
  // A delayed note may have started with its own instrument and sample.
  UpdateVoice(song, channel, context.sample, context.instrument);
}

// This tick's length in output frames: tickFrames (at 48000) at the song's
// rate, with the fraction of a frame the ticks before left over.
int32_t TickLength(Song& song) {
  const int64_t frames = song.tickFrames > 0 ? song.tickFrames : 1;
  const int64_t rate = OutputRate(song);
  if (rate == kOutputRate) return static_cast<int32_t>(frames);
  const int64_t scaled = frames * rate + song.tickRemainder;
  song.tickRemainder = static_cast<uint32_t>(scaled % kOutputRate);
  const int64_t length = scaled / kOutputRate;
  return static_cast<int32_t>(length > 0 ? length : 1);
}

// Takes the pending position at a row start. False when the song has ended:
// this row would end its last pass; the position then stays pending.
bool TakePendingPosition(Song& song, uint32_t passLimit) {
  int32_t nextOrder = song.nextOrder.load(std::memory_order_acquire);
  int32_t nextRow = song.nextRow.load(std::memory_order_relaxed);
  const bool wrapped = nextOrder == kWrapToRestart;
  int32_t order = song.order;
  int32_t row = song.row;
  if (wrapped) nextOrder = RestartOrder(song);
  if (nextOrder >= 0) order = nextOrder < song.songLength ? nextOrder : 0;
  if (nextRow >= 0) row = nextRow;
  if (nextOrder >= 0) song.breakRow = 0;  // a new pattern: no loop row kept
  // A row beyond the pattern (a break or loop into a shorter pattern) starts
  // the pattern from its top: no cell is addressed past a pattern's end.
  const Pattern* pattern = PatternAt(song, order);
  if (pattern == nullptr || row < 0 || row >= pattern->rows) row = 0;

  // A jump from outside starts the record afresh: it never ends the song.
  if (song.passRestart.exchange(0, std::memory_order_relaxed) != 0) BeginPass(song);
  if (PassEndsAt(song, order, row, wrapped)) {
    // Counted once, also when asked again after the song has ended here.
    if (!song.passEndCounted) ++song.passesDone;
    if (passLimit != 0 && song.passesDone >= passLimit) {
      song.passEndCounted = 1;
      return false;
    }
    BeginPass(song);
  }
  song.passEndCounted = 0;
  MarkRowPlayed(song, order, row);
  song.order = order;
  song.row = row;
  song.nextOrder.store(-1, std::memory_order_relaxed);
  song.nextRow.store(-1, std::memory_order_relaxed);
  return true;
}

// The position of the following row when no effect asked for one.
void SetNaturalNextPosition(Song& song) {
  const Pattern* pattern = PatternAt(song, song.order);
  int32_t rows = pattern != nullptr ? pattern->rows : 0;
  const int32_t asked = song.nextRow.load(std::memory_order_relaxed);
  // A pattern loop back to a row this pattern does not have (its start row
  // set in a longer pattern) ends the pattern: the next one starts at row 0
  // and, after the last order, the first (no wrap: the loop's repeats are
  // no end), where xmp and openmpt123 go.
  const bool loopPastTheEnd = asked >= rows && song.nextOrder.load(std::memory_order_relaxed) == -1;
  if (asked != -1 && !loopPastTheEnd) return;
  if (song.row + 1 < rows && !loopPastTheEnd) {
    song.nextRow.store(song.row + 1, std::memory_order_relaxed);
    return;
  }
  // The next pattern starts where a pattern loop of this one last jumped
  // to, as in FT2 (both peers follow it).
  const bool last = song.order + 1 >= song.songLength;
  song.nextOrder.store(!last ? song.order + 1 : (loopPastTheEnd ? 0 : kWrapToRestart),
                        std::memory_order_relaxed);
  song.nextRow.store(loopPastTheEnd ? 0 : song.breakRow, std::memory_order_relaxed);
}

}  // namespace

uint64_t FrequencyStep(const Song& song, uint32_t frequency) {
  const int64_t rate = OutputRate(song);
  uint64_t whole = frequency / rate;
  uint64_t fraction = ((frequency % rate) << 32) / rate;
  return (whole << 32) | fraction;
}

// The cells of the current row (one per channel), or null when its pattern
// stores none.
const Cell* CurrentRowCells(const Song& song) {
  const Pattern* pattern = PatternAt(song, song.order);
  if (pattern == nullptr || pattern->cells == nullptr) return nullptr;
  if (song.row < 0 || song.row >= pattern->rows) return nullptr;
  return pattern->cells + static_cast<int64_t>(song.row) * song.numChannels;
}

int32_t NotePeriod(const Song& song, int32_t note, int32_t finetune) {
  if (!LinearTable(song)) return AmigaPeriodAt(note, finetune);
  return ClampToInt32(7680 - 64 * static_cast<int64_t>(note) - finetune / 2);
}

const Instrument* NoteInstrument(const Song& song, const Channel* channel) {
  return ChannelInstrument(song, channel);
}

Sample* NoteSample(const Channel* channel, const Instrument* instrument) {
  return ChannelSample(channel, instrument);
}

void SetTickFrames(Song& song, uint32_t bpm) {
  uint32_t frames = bpm == 0 ? 120000u : 120000u / bpm;
  song.tickFrames = static_cast<int32_t>(frames > 0 ? frames : 1);
  song.bpm = static_cast<int32_t>(bpm);
}

bool PlayTick(Song& song, uint32_t passLimit) {
  const int32_t globalVolume = song.globalVolume;
  if (song.tick == 0) {
    if (!TakePendingPosition(song, passLimit)) return true;
    // A song of another format plays by its rules' steps (an XM names none).
    if (song.rules != nullptr) {
      song.rules->playRow(song);
    } else {
      ProcessRow(song);
    }
    SetNaturalNextPosition(song);
  } else if (song.rules != nullptr) {
    song.rules->playTick(song);
  } else {
    ProcessTick(song);
  }
  ApplyGlobalVolumeChange(song, globalVolume);
  song.tick = song.tick + 1;
  if (static_cast<int64_t>(song.tick) >= static_cast<int64_t>(song.speed) + song.patternDelayTicks) {
    song.tick = 0;
    song.patternDelayTicks = 0;
  }
  // Read after the row's effects, so a tempo change already sets this tick.
  song.tickFramesLeft = TickLength(song);
  return false;
}

namespace {

void TimeXmRow(Song& song, Channel* channel, const Cell& cell, bool* rowJumped) {
  EffectContext context{&song, channel, gEmptySample, &kNoInstrument, &cell, 0, 0, 0, rowJumped};
  RunRowTimingEffect(context);
}

}  // namespace

bool PlayTimingTick(Song& song, uint32_t passLimit) {
  const auto timeRow = song.rules != nullptr ? song.rules->timeRow : TimeXmRow;
  if (timeRow == nullptr) return PlayTick(song, passLimit);
  if (song.tick == 0) {
    if (!TakePendingPosition(song, passLimit)) return true;
    const Cell* cells = CurrentRowCells(song);
    if (cells != nullptr && song.channels != nullptr) {
      bool rowJumped = false;
      for (int32_t c = 0; c < song.numChannels; ++c) timeRow(song, &song.channels[c], cells[c], &rowJumped);
    }
    SetNaturalNextPosition(song);
  } else if (song.rules != nullptr && song.rules->timeTick != nullptr) {
    const Cell* cells = CurrentRowCells(song);
    if (cells != nullptr && song.channels != nullptr)
      for (int32_t c = 0; c < song.numChannels; ++c) song.rules->timeTick(song, &song.channels[c], cells[c]);
  }
  song.tick = song.tick + 1;
  if (static_cast<int64_t>(song.tick) >= static_cast<int64_t>(song.speed) + song.patternDelayTicks) {
    song.tick = 0;
    song.patternDelayTicks = 0;
  }
  song.tickFramesLeft = TickLength(song);
  return false;
}

void ProcessRow(Song& song) {
  const Cell* cells = CurrentRowCells(song);
  if (cells == nullptr || song.channels == nullptr) return;
  bool rowJumped = false;
  for (int32_t c = 0; c < song.numChannels; ++c) ProcessRowChannel(song, &song.channels[c], cells[c], &rowJumped);
}

void ProcessTick(Song& song) {
  const Cell* cells = CurrentRowCells(song);
  if (cells == nullptr || song.channels == nullptr) return;
  for (int32_t c = 0; c < song.numChannels; ++c) ProcessTickChannel(song, &song.channels[c], cells[c]);
}

void UpdateVoice(Song& song, Channel* channel, const Sample* sample, const Instrument* instrument) {
  StepAutoVibrato(channel, instrument != nullptr ? instrument : &kNoInstrument);
  Voice* voice = channel->voice;
  if (voice == nullptr) return;
  uint8_t flags = channel->flags;

  if (flags & UPDATE_TRIGGER) {
    if (voice->sample != nullptr) voice = HandOverVoice(song, channel, voice);
    voice->sample = sample != nullptr ? sample : gEmptySample;
    voice->positionFraction = 0;
    voice->currentRight = 0;
    voice->currentLeft = 0;
    voice->rampFrames = 0;
    voice->backward = 0;
    voice->position = voice->startOffset;
    voice->startOffset = 0;
  }

  if (flags & UPDATE_VOLUME) ApplyVolume(song, channel, voice);

  if (flags & UPDATE_PANNING) {
    int64_t panning = Clamp(channel->panning, -(1 << 24), 1 << 24);
    int64_t reach = (128 - std::llabs(panning - 128)) >> 5;
    int64_t envelope = Clamp(channel->panEnvLevel, -(1 << 24), 1 << 24);
    voice->panning = static_cast<int32_t>(Clamp(panning + (envelope - 32) * reach, 0, 255));
    SetVoiceTargets(voice);
  }

  if (channel->flags & UPDATE_PITCH) voice->step = FrequencyStep(song, ChannelFrequency(song, channel));
}

// What the format layer tells of XM (an XM song's rules stay null: the
// sequencer's own steps, called directly, so the presentation, which plays
// XM alone, keeps them inlined).
const FormatRules kXmRules = {ProcessRow, ProcessTick, nullptr, nullptr, 100, TimeXmRow, nullptr};

int32_t AmigaPeriod(int32_t note, const Sample* sample) {
  return AmigaPeriodAt(note, sample != nullptr ? sample->finetune : 0);
}

int32_t AmigaPeriodAt(int32_t note, int32_t finetune) {
  int64_t x = 132 - static_cast<int64_t>(note);
  int64_t base = AmigaTableValue(x);
  int64_t distance = finetune >= 0 ? AmigaTableValue(x - 1) - base : base - AmigaTableValue(x + 1);
  return ClampToInt32(base + (finetune * distance) / 128);
}

}  // namespace mgm
