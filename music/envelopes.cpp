// Volume and panning envelopes in 16.16 fixed point, the fade-out after a
// release, and the instrument's automatic vibrato.
#include "music/envelopes.h"

#include <cstdint>

#include "music/song.h"

namespace mgm {
namespace {

// round(64 x sin(pi x i / 128)) for i = 0 ... 64: a quarter of the sine.
constexpr int32_t kQuarterSine[65] = {
    0,  2,  3,  5,  6,  8,  9,  11, 12, 14, 16, 17, 19, 20, 22, 23, 24, 26, 27, 29, 30, 32,
    33, 34, 36, 37, 38, 39, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56,
    56, 57, 58, 59, 59, 60, 60, 61, 61, 62, 62, 62, 63, 63, 63, 64, 64, 64, 64, 64, 64};

constexpr uint32_t kMaxPoints = 12;
constexpr int32_t kMaxLevel = 64;

// One envelope of a channel and its instrument, seen the same way for volume
// and panning. Point numbers from the file are made safe here: at most the
// 12 stored points are used, and a sustain or loop point that lies beyond
// the envelope switches that feature off.
struct Envelope {
  int32_t* tick;
  int32_t* point;
  int32_t* slope;
  int32_t* value;
  int32_t* level;
  uint8_t* done;
  const EnvelopePoint* points;
  uint32_t count;
  bool sustainOn;
  bool loopOn;
  uint32_t sustain;
  uint32_t loopStart;
  uint32_t loopEnd;
  uint8_t updateFlag;
};

Envelope ViewEnvelope(Channel* channel, const Instrument* instrument, EnvelopeKind kind) {
  bool volume = kind == VOLUME_ENVELOPE;
  Envelope e;
  e.tick = volume ? &channel->volEnvTick : &channel->panEnvTick;
  e.point = volume ? &channel->volEnvPoint : &channel->panEnvPoint;
  e.slope = volume ? &channel->volEnvSlope : &channel->panEnvSlope;
  e.value = volume ? &channel->volEnvValue : &channel->panEnvValue;
  e.level = volume ? &channel->volEnvLevel : &channel->panEnvLevel;
  e.done = volume ? &channel->volEnvDone : &channel->panEnvDone;
  e.points = volume ? instrument->volEnvelope : instrument->panEnvelope;
  uint32_t count = volume ? instrument->numVolPoints : instrument->numPanPoints;
  e.count = count < kMaxPoints ? count : kMaxPoints;
  uint8_t type = volume ? instrument->volType : instrument->panType;
  e.sustain = volume ? instrument->volSustain : instrument->panSustain;
  e.loopStart = volume ? instrument->volLoopStart : instrument->panLoopStart;
  e.loopEnd = volume ? instrument->volLoopEnd : instrument->panLoopEnd;
  e.sustainOn = (type & 2) != 0 && e.sustain < e.count;
  e.loopOn = (type & 4) != 0 && e.loopStart < e.count && e.loopEnd < e.count;
  e.updateFlag = volume ? UPDATE_VOLUME : UPDATE_PANNING;
  return e;
}

// A point's y, limited to the 0 ... 64 an envelope can express.
int32_t PointY(const Envelope& e, uint32_t k) {
  int32_t y = e.points[k].y;
  return y < kMaxLevel ? y : kMaxLevel;
}

int32_t PointX(const Envelope& e, uint32_t k) { return e.points[k].x; }

// 16.16 change per tick from point k to point k + 1; 0 for equal x.
int32_t SegmentSlope(const Envelope& e, uint32_t k) {
  int32_t dx = PointX(e, k + 1) - PointX(e, k);
  if (dx == 0) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(PointY(e, k + 1) - PointY(e, k)) * 65536 / dx);
}

void AdvanceTick(int32_t* tick) {
  if (*tick < INT32_MAX) *tick = *tick + 1;
}

// Puts an envelope one step before tick t (effect L): the next point is the
// first at or after t, the value that of tick t - 1 on the segment before
// it. The step that follows then arrives at t as the envelope would have:
// exactly on a sustain point it holds there while the key is down.
void MoveEnvelope(const Envelope& e, int32_t t) {
  if (e.count == 0) return;
  uint32_t k = 0;
  while (k < e.count && t > PointX(e, k)) ++k;
  *e.point = static_cast<int32_t>(k);
  *e.done = k >= e.count ? 1 : 0;
  if (*e.done) {
    *e.level = PointY(e, e.count - 1);
    return;
  }
  uint32_t from = k > 0 ? k - 1 : 0;
  *e.tick = t;
  *e.slope = k > 0 ? SegmentSlope(e, from) : 0;
  // Between the two points (t - 1 - x is 0 ... 254), so within their levels
  // and in 32 bits.
  *e.value = PointY(e, from) * 65536 + (t - 1 - PointX(e, from)) * *e.slope;
}

}  // namespace

void StepEnvelope(Channel* channel, const Instrument* instrument, EnvelopeKind kind) {
  Envelope e = ViewEnvelope(channel, instrument, kind);
  channel->flags |= e.updateFlag;
  if (*e.done) return;
  if (*e.point < 0 || static_cast<uint32_t>(*e.point) >= e.count) {
    *e.level = *e.value >> 16;
    AdvanceTick(e.tick);
    return;
  }
  uint32_t k = static_cast<uint32_t>(*e.point);
  // Arrival is taken as reaching or passing the point, so an envelope whose
  // x values do not increase still moves on instead of drifting forever.
  if (*e.tick >= PointX(e, k)) {
    if (e.loopOn && k == e.loopEnd) {
      k = e.loopStart;
      *e.tick = PointX(e, k);
    }
    *e.level = PointY(e, k);
    *e.point = static_cast<int32_t>(k);
    if (k == e.count - 1) {
      *e.done = 1;
      return;
    }
    if (e.sustainOn && k == e.sustain && !channel->keyOff) return;
    *e.value = PointY(e, k) * 65536;
    *e.slope = SegmentSlope(e, k);
    *e.point = static_cast<int32_t>(k + 1);
    *e.level = *e.value >> 16;
    AdvanceTick(e.tick);
    return;
  }
  int64_t value = static_cast<int64_t>(*e.value) + *e.slope;
  if (value < 0) value = 0;
  if (value > kMaxLevel * 65536) value = kMaxLevel * 65536;
  *e.value = static_cast<int32_t>(value);
  *e.level = *e.value >> 16;
  AdvanceTick(e.tick);
}

void ReleaseNote(Channel* channel, const Instrument* instrument, bool cutWithoutEnvelope) {
  channel->keyOff = 1;
  if ((instrument->volType & 1) == 0 && cutWithoutEnvelope) {
    channel->volume = 0;
    channel->flags |= UPDATE_VOLUME;
  }
}

void StepFadeout(Channel* channel, const Instrument* instrument, bool afterFirstTick) {
  int32_t volume = channel->fadeoutVolume - instrument->fadeout;
  channel->fadeoutVolume = volume > 0 ? volume : 0;
  if (afterFirstTick) channel->flags |= UPDATE_VOLUME;
}

void StepAutoVibrato(Channel* channel, const Instrument* instrument) {
  int32_t a = channel->autoVibPos & 255;
  int32_t w;
  switch (instrument->vibType) {
    case 0: {
      int32_t q = a & 127;
      if (q > 64) q = 128 - q;
      w = a >= 128 ? -kQuarterSine[q] : kQuarterSine[q];
      break;
    }
    case 1:
      w = a < 128 ? 64 : -64;
      break;
    case 2:
      w = (128 - ((a + 128) & 255)) >> 1;
      break;
    default:
      w = (128 - ((128 - a) & 255)) >> 1;
      break;
  }
  int64_t d = static_cast<int64_t>(w) * instrument->vibDepth;
  if (instrument->vibSweep != 0) d = (static_cast<int64_t>(channel->autoVibSweep) * d) / instrument->vibSweep;
  channel->periodDelta = static_cast<int32_t>(channel->periodDelta + (d >> 6));
  int32_t sweep = channel->autoVibSweep + 1;
  channel->autoVibSweep = sweep < instrument->vibSweep ? sweep : instrument->vibSweep;
  channel->autoVibPos = (a + instrument->vibRate) & 255;
  channel->flags |= UPDATE_PITCH;
}

void SetEnvelopePosition(Channel* channel, const Instrument* instrument, uint32_t position) {
  // As FT2 does, the panning envelope moves along when the volume
  // envelope's sustain flag is set (not the panning envelope's own).
  uint32_t volType = instrument->volType;
  for (uint32_t k = VOLUME_ENVELOPE; k <= PANNING_ENVELOPE; ++k) {
    if (k == PANNING_ENVELOPE && (instrument->panType & 1) == 0) break;
    if ((volType & (k + 1)) == 0) continue;
    EnvelopeKind kind = static_cast<EnvelopeKind>(k);
    MoveEnvelope(ViewEnvelope(channel, instrument, kind), static_cast<int32_t>(position & 0xFF));
    StepEnvelope(channel, instrument, kind);
  }
}

void RestartEnvelopes(Channel* channel) {
  channel->volEnvTick = 0;
  channel->volEnvPoint = 0;
  channel->volEnvSlope = 0;
  channel->panEnvTick = 0;
  channel->panEnvPoint = 0;
  channel->panEnvSlope = 0;
  channel->autoVibSweep = 0;
  channel->autoVibPos = 0;
  channel->keyOff = 0;
  channel->volEnvDone = 0;
  channel->panEnvDone = 0;
}

}  // namespace mgm
