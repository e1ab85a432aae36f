// What a song object plays now: its position and, per channel, the note,
// volumes, the levels heard (metered from the samples ahead), frequency and
// sample, as of the last frame handed out. The blocks keep where each tick
// starts, so the state is in step with the sound, not with the block's end.
#include <cstring>

#include "music/mgm_song.h"
#include "music/sequencer.h"
#include "music/song_render.h"

namespace mgm {
namespace {

// The sample value a voice reads `k` strides (32 frames each) ahead, its
// loop followed; false past the end of a sample without loop.
bool ValueAhead(const Voice& v, uint32_t k, int32_t* value) {
  const Sample& s = *v.sample;
  if (s.length <= 0) return false;
  const uint64_t p = (uint64_t{v.position} << 32) | v.positionFraction;
  const uint64_t stride = v.step * 32;
  const int64_t moved = static_cast<int64_t>((stride * k) >> 32);
  int64_t i = static_cast<int64_t>(p >> 32) + (v.backward ? -moved : moved);
  const int64_t start = s.loopStart, length = s.loopLength, end = start + length;
  if (s.loopType == 1 && length > 0 && i >= end) i = start + (i - end) % length;
  if (s.loopType == 2 && length > 0 && (i >= end || i < start)) {
    int64_t off = (i - start) % (2 * length);
    if (off < 0) off += 2 * length;
    i = off < length ? start + off : start + 2 * length - 1 - off;
  }
  if (i < 0 || i >= s.length) return false;
  *value = s.data[i];
  return true;
}

// What a marked voice adds to each side, in 16-bit output units.
void VoiceLevels(const VoiceMark& mark, int64_t* left, int64_t* right) {
  if (mark.sample == nullptr) return;
  const int64_t l = mark.currentLeft > 0 ? mark.currentLeft : 0, r = mark.currentRight > 0 ? mark.currentRight : 0;
  if (l + r == 0) return;
  Voice v{};
  v.sample = mark.sample;
  v.step = mark.step;
  v.position = mark.position;
  v.positionFraction = mark.positionFraction;
  v.backward = mark.backward;
  int64_t sum = 0;
  for (uint32_t j = 0; j < 32; ++j) {
    int32_t x = 0;
    if (!ValueAhead(v, j, &x)) break;
    sum += x < 0 ? -int64_t{x} : x;
  }
  // A value x at applied volume c adds x * c / 2 to the mix, 16320 of
  // which make one output step.
  *left += sum / 32 * l / 32640;
  *right += sum / 32 * r / 32640;
}

uint32_t Clamp16(int64_t level) { return static_cast<uint32_t>(level < 32767 ? level : 32767); }

// Sample number (from 1) of `sample` within the instrument. The song holds
// the low byte of the header's count of instruments (as the queries count
// them).
uint32_t SampleNumber(const Song& song, uint32_t instrumentIndex, const Sample* sample) {
  if (song.instruments == nullptr || instrumentIndex >= (song.numInstruments & 0xFFu)) return 0;
  const Instrument& instrument = song.instruments[instrumentIndex];
  for (uint32_t i = 0; i < 16; ++i)
    if (instrument.samples[i] == sample) return i + 1;
  return 0;
}

VoiceMark MarkOf(const Voice& v) {
  return VoiceMark{v.sample, v.step, v.position, v.positionFraction, v.currentLeft, v.currentRight, v.backward};
}

// A format's voice pool (song.extraVoices): a channel plays on any voice
// that names it, so its own voice is marked and the levels of the others
// (notes left sounding) are added up as the tick starts.
void CapturePooledVoices(const Song& s, ChannelMark* out) {
  for (int c = 0; c < s.numChannels; ++c) {
    ChannelMark& o = out[c];
    const Voice* own = s.channels[c].voice;
    o.playing = own != nullptr ? 0 : 2;
    o.voices[0] = own != nullptr ? MarkOf(*own) : VoiceMark{};
    o.voices[1] = VoiceMark{};
    o.otherLeft = 0;
    o.otherRight = 0;
  }
  for (int32_t i = 0; i < 2 * s.numChannels + s.extraVoices; ++i) {
    const Voice& v = s.voices[i];
    const int c = i / 2 + v.channelFromPair;
    if (v.sample == nullptr || c < 0 || c >= s.numChannels || &v == s.channels[c].voice) continue;
    VoiceLevels(MarkOf(v), &out[c].otherLeft, &out[c].otherRight);
  }
}

void CaptureChannels(mgm_song& m, uint32_t mark) {
  const Song& s = m.song;
  if (m.channelMarks == nullptr || s.channels == nullptr || s.voices == nullptr) return;
  ChannelMark* out = m.channelMarks + static_cast<size_t>(mark) * static_cast<size_t>(s.numChannels);
  if (s.extraVoices != 0) CapturePooledVoices(s, out);
  for (int c = 0; c < s.numChannels; ++c) {
    const Channel& ch = s.channels[c];
    ChannelMark& o = out[c];
    const Voice* pair = s.voices + 2 * c;
    if (s.extraVoices == 0) o.playing = ch.voice == pair ? 0 : ch.voice == pair + 1 ? 1 : 2;
    const bool started = o.playing < 2 && ch.voice->sample != nullptr;
    o.note = started ? static_cast<uint8_t>(ch.note + 1u) : 0;
    o.instrument = started ? static_cast<uint8_t>(ch.instrument + 1u) : 0;
    o.noteInstrument = ch.noteInstrument;
    o.volume = static_cast<uint8_t>(ch.volume < 0 ? 0 : ch.volume > 64 ? 64 : ch.volume);
    o.panning = static_cast<uint8_t>(ch.panning < 0 ? 0 : ch.panning > 255 ? 255 : ch.panning);
    if (s.extraVoices != 0) continue;
    o.voices[0] = MarkOf(pair[0]);
    o.voices[1] = MarkOf(pair[1]);
    o.otherLeft = 0;
    o.otherRight = 0;
  }
}

uint32_t VoicesSounding(const Song& s) {
  uint32_t n = 0;
  if (s.voices == nullptr) return 0;
  for (int32_t i = 0; i < 2 * s.numChannels + s.extraVoices; ++i) n += s.voices[i].sample != nullptr ? 1u : 0u;
  return n;
}

// A tick numbered `tick` starts at `frame` of the block.
void AddMark(mgm_song& m, uint32_t frame, int32_t tick) {
  const uint32_t i = m.markCount < kStateMarks ? m.markCount++ : kStateMarks - 1;
  const Song& s = m.song;
  m.marks[i] = StateMark{frame, s.order, s.row, tick, s.speed, s.bpm, s.passesDone + 1, VoicesSounding(s)};
  CaptureChannels(m, i);
}

// The blocks of MixNextBlock and SkipNextBlock, cut at every tick start:
// the mixer is called for exactly the same runs, so the bytes are the same.
template <bool kSkip>
uint32_t MarkedBlock(mgm_song& m) {
  std::memset(m.mix, 0, sizeof m.mix);
  if (m.ended) return 0;
  m.blockStart += m.blockFrames;
  const uint32_t want = kSongBlock - static_cast<uint32_t>(m.blockStart) % kSongBlock;
  const uint32_t passLimit = PassLimit(m.repeat);
  // The tick in progress goes on into this block, as it was when it started.
  const uint32_t last = m.markCount > 0 ? m.markCount - 1 : 0;
  m.marks[0] = m.marks[last];
  m.marks[0].frame = 0;
  m.markCount = 1;
  if (last > 0 && m.channelMarks != nullptr) {
    const size_t channels = static_cast<size_t>(m.song.numChannels);
    std::memcpy(m.channelMarks, m.channelMarks + last * channels, channels * sizeof(ChannelMark));
  }
  Song& s = m.song;
  uint32_t done = 0;
  while (done < want) {
    if (s.tickFramesLeft <= 0) {
      const int32_t tick = s.tick;
      if (PlayTimedTick(m, passLimit)) break;
      AddMark(m, done, tick);
    }
    uint32_t n = static_cast<uint32_t>(s.tickFramesLeft);
    if (n > want - done) n = want - done;
    if constexpr (kSkip) {
      AdvanceSongFrames(s, m.mix, n, passLimit);
    } else {
      MixSongFrames(s, m.mix + 2 * done, n, passLimit, nullptr);
    }
    done += n;
  }
  m.blockFrames = done;
  m.blockUsed = kSkip ? done : 0;
  if (done < want) m.ended = true;
  return done;
}

}  // namespace

uint32_t MixMarkedBlock(mgm_song& m) { return MarkedBlock<false>(m); }
bool SkipMarkedBlock(mgm_song& m) { return MarkedBlock<true>(m) > 0; }

void MarkTickInProgress(mgm_song& m) {
  // The tick counter names the next tick: the one in progress is before it.
  const Song& s = m.song;
  const int32_t tick = s.tick > 0 ? s.tick - 1 : (s.speed > 0 ? s.speed - 1 : 0);
  m.markCount = 0;
  AddMark(m, 0, tick);
}

void ResetMarks(mgm_song& m) {
  m.markCount = 0;
  AddMark(m, 0, m.song.tick);
}

}  // namespace mgm

using namespace mgm;

extern "C" {

int mgm_get_state(const mgm_song* song, mgm_state* state) {
  if (song == nullptr || state == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  const Song& s = song->song;
  // The tick of the last frame handed out (before the block: the first
  // mark); just opened or sought, of the frame to come.
  const uint32_t frame = song->positionFresh ? song->blockUsed + 1 : song->blockUsed;
  uint32_t mark = 0;
  for (uint32_t i = 1; i < song->markCount && song->marks[i].frame < frame; ++i) mark = i;
  const StateMark& at = song->marks[mark];
  std::memset(state, 0, sizeof *state);
  state->order = static_cast<uint32_t>(at.order);
  state->pattern = at.order >= 0 && at.order < 256 ? s.orderTable[at.order] : 0;
  state->row = static_cast<uint32_t>(at.row);
  state->tick = static_cast<uint32_t>(at.tick);
  state->speed = static_cast<uint32_t>(at.speed);
  state->bpm = static_cast<uint32_t>(at.bpm);
  state->pass = at.pass;
  state->ended = song->ended && song->blockUsed == song->blockFrames;
  state->position_seconds = static_cast<double>(song->position) / song->rate;
  state->channels = static_cast<uint32_t>(s.numChannels);
  state->voices = at.voices;
  const ChannelMark* marks = song->channelMarks + static_cast<size_t>(mark) * static_cast<size_t>(s.numChannels);
  for (int c = 0; c < s.numChannels && c < MGM_MAX_CHANNELS; ++c) {
    const ChannelMark& in = marks[c];
    mgm_channel_state& out = state->channel[c];
    out.note = in.note;
    out.instrument = in.instrument;
    out.volume = in.volume;
    out.panning = in.panning;
    out.muted = static_cast<int>((s.mutedChannels >> c) & 1);
    int64_t left = 0, right = 0;
    if (!out.muted) {
      VoiceLevels(in.voices[0], &left, &right);
      VoiceLevels(in.voices[1], &left, &right);
      left += in.otherLeft;
      right += in.otherRight;
    }
    out.level_left = Clamp16(left);
    out.level_right = Clamp16(right);
    out.level = Clamp16(left + right);
    if (in.playing < 2 && in.voices[in.playing].sample != nullptr) {
      const VoiceMark& v = in.voices[in.playing];
      out.frequency_hz = static_cast<float>(static_cast<double>(v.step) * song->rate / 4294967296.0);
      out.sample = SampleNumber(s, in.noteInstrument, v.sample);
      out.sample_position = v.position;
    }
  }
  return MGM_OK;
}

}  // extern "C"
