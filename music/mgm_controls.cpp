// The render controls a caller sets on a song at any time, each refused
// outside its range, each with its getter.
#include <cmath>

#include "music/mgm_song.h"
#include "music/sequencer.h"

namespace mgm {

// A tick of tickFrames frames at 48000 Hz lasts tickFrames x rate / (48000
// x tempo) frames, the rest carried in Song::tickRemainder in units of
// 1 / 1024 of a frame x 48000 (1024 times TickLength's).
bool PlayTimedTick(mgm_song& m, uint32_t passLimit, bool timingOnly) {
  Song& s = m.song;
  const auto play = timingOnly ? PlayTimingTick : PlayTick;
  if (!m.retimed) return play(s, passLimit);
  const uint64_t carried = s.tickRemainder;
  if (play(s, passLimit)) return true;
  const uint64_t frames = s.tickFrames > 0 ? static_cast<uint64_t>(s.tickFrames) : 1;
  const uint64_t whole = uint64_t{48000} * m.tempo1024;
  const uint64_t scaled = frames * m.rate * 1024 + carried;
  s.tickRemainder = static_cast<uint32_t>(scaled % whole);
  const uint64_t length = scaled / whole;
  s.tickFramesLeft = static_cast<int32_t>(length > 0 ? length : 1);
  return false;
}

}  // namespace mgm

namespace {

using namespace mgm;

bool FactorInRange(double f) { return f >= 0.25 && f <= 4.0; }

// Whether the ticks follow PlayTimedTick, and the remainder they carry in its units.
void Retime(mgm_song& m) {
  const bool retimed = m.tempo1024 != 1024 || m.pitchFactor != 1;
  uint64_t carried = m.song.tickRemainder;
  if (retimed && !m.retimed) carried *= 1024;
  if (!retimed && m.retimed) carried /= 1024;
  const uint64_t whole = retimed ? uint64_t{48000} * m.tempo1024 : 48000;
  m.song.tickRemainder = static_cast<uint32_t>(carried < whole ? carried : whole - 1);
  m.retimed = retimed;
}

constexpr int32_t kLowestGain = -10000, kHighestGain = 2000;  // millibel: -100 ... +20 dB

int Refuse(mgm_song* song) {
  song->lastError = MGM_ERROR_BAD_ARGUMENT;
  return MGM_ERROR_BAD_ARGUMENT;
}

int Done(mgm_song* song) {
  song->lastError = MGM_OK;
  return MGM_OK;
}

}  // namespace

extern "C" {

int mgm_set_gain_millibel(mgm_song* song, int32_t millibel) {
  if (song == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  if (millibel < kLowestGain || millibel > kHighestGain) return Refuse(song);
  song->gainMillibel = millibel;
  song->gainFactor = static_cast<int64_t>(65536.0 * std::pow(10.0, millibel / 2000.0) + 0.5);
  return Done(song);
}

int mgm_get_gain_millibel(const mgm_song* song, int32_t* millibel) {
  if (song == nullptr || millibel == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  *millibel = song->gainMillibel;
  return MGM_OK;
}

int mgm_set_tempo_factor(mgm_song* song, double factor) {
  if (song == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  if (!FactorInRange(factor)) return Refuse(song);
  song->tempoFactor = factor;
  song->tempo1024 = static_cast<uint32_t>(factor * 1024 + 0.5);
  if (factor != 1) song->plainCourse = false;
  Retime(*song);
  song->measured = false;  // one pass lasts another time: measured again when asked for
  return Done(song);
}

int mgm_get_tempo_factor(const mgm_song* song, double* factor) {
  if (song == nullptr || factor == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  *factor = song->tempoFactor;
  return MGM_OK;
}

int mgm_set_pitch_factor(mgm_song* song, double factor) {
  if (song == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  if (!FactorInRange(factor)) return Refuse(song);
  song->pitchFactor = factor;
  if (factor != 1) song->plainCourse = false;
  Retime(*song);
  // The voices' steps follow the rate the sequencer thinks it plays at;
  // every channel's pitch is worked out again on the next tick.
  song->song.outputRate = static_cast<uint32_t>(song->rate / factor + 0.5);
  for (int32_t c = 0; c < song->song.numChannels; ++c) song->song.channels[c].flags |= UPDATE_PITCH;
  return Done(song);
}

int mgm_get_pitch_factor(const mgm_song* song, double* factor) {
  if (song == nullptr || factor == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  *factor = song->pitchFactor;
  return MGM_OK;
}

}  // extern "C"
