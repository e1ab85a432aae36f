// What a song object plays now: its position and, per channel, the note,
// volumes and the level heard (metered from the samples ahead).
#include <cstring>

#include "music/mgm_song.h"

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

uint32_t ChannelLevel(const Song& song, int c) {
  if ((song.mutedChannels >> c) & 1) return 0;
  int64_t level = 0;
  // A format's pool (extraVoices): every voice says its channel.
  const bool pool = song.extraVoices != 0;
  for (int k = 0; k < (pool ? 2 * song.numChannels + song.extraVoices : 2); ++k) {
    const int index = pool ? k : 2 * c + k;
    const Voice& v = song.voices[index];
    if (v.sample == nullptr || index / 2 + v.channelFromPair != c) continue;
    const int64_t volume = int64_t{v.currentLeft > 0 ? v.currentLeft : 0} + (v.currentRight > 0 ? v.currentRight : 0);
    if (volume == 0) continue;
    int64_t sum = 0;
    for (uint32_t j = 0; j < 32; ++j) {
      int32_t x = 0;
      if (!ValueAhead(v, j, &x)) break;
      sum += x < 0 ? -int64_t{x} : x;
    }
    // A value x at applied volume c adds x * c / 2 to the mix, 16320 of
    // which make one output step.
    level += sum / 32 * volume / 32640;
  }
  return static_cast<uint32_t>(level < 32767 ? level : 32767);
}

}  // namespace
}  // namespace mgm

using namespace mgm;

extern "C" {

int mgm_get_state(const mgm_song* song, mgm_state* state) {
  if (song == nullptr || state == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  const Song& s = song->song;
  std::memset(state, 0, sizeof *state);
  state->order = static_cast<uint32_t>(s.order);
  state->pattern = s.order >= 0 && s.order < 256 ? s.orderTable[s.order] : 0;
  state->row = static_cast<uint32_t>(s.row);
  state->tick = static_cast<uint32_t>(s.tick);
  state->speed = static_cast<uint32_t>(s.speed);
  state->bpm = static_cast<uint32_t>(s.bpm);
  state->pass = s.passesDone + 1;
  state->ended = song->ended && song->blockUsed == song->blockFrames;
  state->position_seconds = static_cast<double>(song->position) / song->rate;
  state->channels = static_cast<uint32_t>(s.numChannels);
  for (int32_t i = 0; i < 2 * s.numChannels + s.extraVoices; ++i) state->voices += s.voices[i].sample != nullptr ? 1u : 0u;
  for (int c = 0; c < s.numChannels && c < MGM_MAX_CHANNELS; ++c) {
    const Channel& ch = s.channels[c];
    mgm_channel_state& out = state->channel[c];
    const bool started = ch.voice != nullptr && ch.voice->sample != nullptr;
    out.note = started ? ch.note + 1u : 0;
    out.instrument = started ? ch.instrument + 1u : 0;
    out.volume = static_cast<uint32_t>(ch.volume < 0 ? 0 : ch.volume > 64 ? 64 : ch.volume);
    out.panning = static_cast<uint32_t>(ch.panning < 0 ? 0 : ch.panning > 255 ? 255 : ch.panning);
    out.level = ChannelLevel(s, c);
    out.muted = static_cast<int>((s.mutedChannels >> c) & 1);
  }
  return MGM_OK;
}

}  // extern "C"
