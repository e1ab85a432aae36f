// The render controls a caller sets on a song at any time, each refused
// outside its range, each with its getter.
#include <cmath>

#include "music/mgm_song.h"

namespace {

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
  song->gainFactor = static_cast<int64_t>(std::lround(65536.0 * std::pow(10.0, millibel / 2000.0)));
  return Done(song);
}

int mgm_get_gain_millibel(const mgm_song* song, int32_t* millibel) {
  if (song == nullptr || millibel == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  *millibel = song->gainMillibel;
  return MGM_OK;
}

}  // extern "C"
