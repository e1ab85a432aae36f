#include "music/seek_rows.h"

#include <cstdint>

#include "music/mix/mixer.h"
#include "music/sequencer.h"
#include "music/song.h"

namespace mgm {
namespace {

constexpr uint32_t kEnvelopePoints = 12;

// Effects whose later ticks do something (the sequencer's tick actions):
// by number below 30; E by its x.
bool TickEffect(const Cell& cell) {
  const uint32_t effect = cell.effect, x = cell.param >> 4u;
  switch (effect) {
    case 0x0:
      return cell.param != 0;  // an arpeggio
    case 0x1: case 0x2: case 0x3: case 0x4: case 0x5: case 0x6: case 0x7: case 0xA:
    case 0x11: case 0x14: case 0x19: case 0x1B: case 0x1D:
      return true;
    case 0xE:
      return x == 0x9 || x == 0xC || x == 0xD;  // retrigger, cut, delay
    default:
      return false;
  }
}

// Volume-column slides, vibrato, panning slides and portamento run on the
// later ticks.
bool TickVolumeColumn(uint8_t volume) {
  switch (volume >> 4) {
    case 0x6: case 0x7: case 0xA: case 0xB: case 0xD: case 0xE: case 0xF:
      return true;
    default:
      return false;
  }
}

// An envelope whose step leaves it where it is: ended, or held on its
// sustain point with the key down (and no loop turning there).
bool EnvelopeStill(const Channel& channel, const Instrument& in, bool volume) {
  if ((volume ? in.volType : in.panType) & 1) {
    if (volume ? channel.volEnvDone : channel.panEnvDone) return true;
    const uint8_t type = volume ? in.volType : in.panType;
    const uint32_t count = volume ? in.numVolPoints : in.numPanPoints;
    const uint32_t points = count < kEnvelopePoints ? count : kEnvelopePoints;
    const uint32_t sustain = volume ? in.volSustain : in.panSustain;
    const uint32_t loopStart = volume ? in.volLoopStart : in.panLoopStart;
    const uint32_t loopEnd = volume ? in.volLoopEnd : in.panLoopEnd;
    const bool loopOn = (type & 4) != 0 && loopStart < points && loopEnd < points;
    const int32_t point = volume ? channel.volEnvPoint : channel.panEnvPoint;
    const int32_t tick = volume ? channel.volEnvTick : channel.panEnvTick;
    const EnvelopePoint* at = volume ? in.volEnvelope : in.panEnvelope;
    return (type & 2) != 0 && sustain < points && !channel.keyOff && point >= 0 &&
           static_cast<uint32_t>(point) == sustain && sustain + 1 < points && !(loopOn && sustain == loopEnd) &&
           tick >= at[sustain].x;
  }
  return true;
}

// Whether the channel's later ticks each leave it, and its voice, as the
// one before did, but for the auto-vibrato's sweep and position (depth 0:
// they move no pitch).
bool ChannelQuiet(const Song& song, const Channel& channel, const Cell& cell) {
  if (TickEffect(cell) || TickVolumeColumn(cell.volume) || channel.tremorMuted) return false;
  const Instrument& in = *NoteInstrument(song, &channel);
  if (in.vibDepth != 0) return false;
  if (channel.keyOff && in.fadeout != 0 && channel.fadeoutVolume != 0) return false;
  return EnvelopeStill(channel, in, true) && EnvelopeStill(channel, in, false);
}

}  // namespace

uint64_t RunQuietRowRest(Song& s, int32_t* scratch, uint64_t most, uint64_t* ticks) {
  if (s.rules != nullptr || s.tick == 0 || s.tickFramesLeft < 0) return 0;
  const Cell* cells = CurrentRowCells(s);
  if (cells != nullptr && s.channels != nullptr)
    for (int32_t c = 0; c < s.numChannels; ++c)
      if (!ChannelQuiet(s, s.channels[c], cells[c])) return 0;
  // The ticks left and their lengths, as PlayTick measures them.
  const int64_t left = int64_t{s.speed} + s.patternDelayTicks - s.tick;
  if (left <= 0) return 0;
  const int64_t tickFrames = s.tickFrames > 0 ? s.tickFrames : 1;
  const int64_t rate = s.outputRate != 0 ? s.outputRate : 48000;
  uint64_t frames = static_cast<uint64_t>(s.tickFramesLeft);
  uint32_t remainder = s.tickRemainder;
  for (int64_t i = 0; i < left && frames <= most; ++i) {
    if (rate == 48000) {
      frames += static_cast<uint64_t>(tickFrames);
      continue;
    }
    const int64_t scaled = tickFrames * rate + remainder;
    remainder = static_cast<uint32_t>(scaled % 48000);
    const int64_t length = scaled / 48000;
    frames += static_cast<uint64_t>(length > 0 ? length : 1);
  }
  if (frames > most || frames > UINT32_MAX) return 0;

  if (cells != nullptr && s.channels != nullptr)
    for (int32_t c = 0; c < s.numChannels; ++c) {
      Channel& channel = s.channels[c];
      const Instrument& in = *NoteInstrument(s, &channel);
      const int64_t sweep = int64_t{channel.autoVibSweep} + left;
      channel.autoVibSweep = static_cast<int32_t>(sweep < in.vibSweep ? sweep : in.vibSweep);
      channel.autoVibPos = static_cast<int32_t>((int64_t{channel.autoVibPos} + left * in.vibRate) & 255);
    }
  s.tickRemainder = remainder;
  s.tick = 0;
  s.patternDelayTicks = 0;
  s.tickFramesLeft = 0;
  AdvanceVoices(s, scratch, static_cast<uint32_t>(frames));
  *ticks += static_cast<uint64_t>(left);
  return frames;
}

}  // namespace mgm
