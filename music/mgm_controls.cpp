// The render controls a caller sets on a song at any time, each refused
// outside its range, each with its getter: gain, tempo, pitch, the stereo
// separation's getter, the interpolation and the channels' volumes.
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

// The mixer follows the controls record only while one of them is not the
// default, so the defaults take the mixer's own path, byte for byte. The
// song then no longer stands on the render from the start of the controls
// it has (seeks keep no points until it is back at its start).
void FollowControls(mgm_song& m) {
  const MixControls& c = m.controls;
  bool set = c.taps != kLinearTaps;
  for (uint8_t volume : c.channelVolume) set = set || volume != 64;
  m.song.mixControls = set ? &c : nullptr;
  m.plainCourse = false;
}

MixControls& ControlsOf(mgm_song& m) {
  if (m.controls.mix == nullptr) BindMixControls(m.controls);
  return m.controls;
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

int mgm_get_stereo_separation_percent(const mgm_song* song, int* percent) {
  if (song == nullptr || percent == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  *percent = song->separation;
  return MGM_OK;
}

int mgm_set_interpolation(mgm_song* song, int kind) {
  if (song == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  if (kind != MGM_INTERPOLATION_NEAREST && kind != MGM_INTERPOLATION_LINEAR &&
      kind != MGM_INTERPOLATION_CUBIC && kind != MGM_INTERPOLATION_SINC) {
    return Refuse(song);
  }
  ControlsOf(*song).taps = static_cast<uint8_t>(kind);  // the kinds are their taps
  FollowControls(*song);
  return Done(song);
}

int mgm_get_interpolation(const mgm_song* song) {
  if (song == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  return song->controls.mix == nullptr ? MGM_INTERPOLATION_LINEAR : song->controls.taps;
}

int mgm_set_channel_volume(mgm_song* song, uint32_t channel, uint32_t volume) {
  if (song == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  if (channel >= static_cast<uint32_t>(song->song.numChannels) || channel >= kControlledChannels ||
      volume > 64) {
    return Refuse(song);
  }
  ControlsOf(*song).channelVolume[channel] = static_cast<uint8_t>(volume);
  FollowControls(*song);
  return Done(song);
}

int mgm_get_channel_volume(const mgm_song* song, uint32_t channel, uint32_t* volume) {
  if (song == nullptr || volume == nullptr || channel >= static_cast<uint32_t>(song->song.numChannels) ||
      channel >= kControlledChannels) {
    return MGM_ERROR_BAD_ARGUMENT;
  }
  *volume = song->controls.mix == nullptr ? 64 : song->controls.channelVolume[channel];
  return MGM_OK;
}

}  // extern "C"
