#include "tools/xm-play/keys.h"

#include <algorithm>
#include <cstdint>

#include "tools/xm-play/terminal.h"

namespace {

constexpr double kSeekStep = 5;

// Digits 1 ... 9, 0 mute or unmute channels 1 ... 10; after 's' a digit
// solos its channel (again on the one channel heard: everything is heard);
// '!' unmutes all.
void ChooseChannels(int key, bool solo, const mgm_state& state, SDL_AudioDeviceID device, mgm_song* song) {
  const uint32_t channel = key == '!' ? 0 : key == '0' ? 9 : static_cast<uint32_t>(key - '1');
  if (key != '!' && channel >= state.channels) return;
  bool alone = true;
  for (uint32_t c = 0; c < state.channels; ++c)
    if ((c == channel) == (state.channel[c].muted != 0)) alone = false;
  AudioLock lock(device);
  for (uint32_t c = 0; c < state.channels; ++c) {
    int muted = state.channel[c].muted;
    if (key == '!' || (solo && alone)) muted = 0;
    else if (solo) muted = c != channel;
    else if (c == channel) muted = !muted;
    mgm_set_channel_mute(song, c, muted);
  }
}

}  // namespace

KeyOutcome HandleKey(int key, const mgm_state& state, SDL_AudioDeviceID device, Playback* playback,
                     Status* status) {
  KeyOutcome outcome;
  if (key == 'q' || key == 'Q') {
    outcome.next = Next::kQuit;
    return outcome;
  }
  if (key == 'n' || key == 'p') {
    outcome.next = key == 'n' ? Next::kNextFile : Next::kPreviousFile;
    return outcome;
  }
  // No key within the wait: an 's' keeps waiting for its digit.
  if (key == KEY_NONE) return outcome;
  mgm_song* song = status->song->song;
  const bool solo = status->soloNext;
  status->soloNext = key == 's';
  if (key == ' ') {
    status->paused = !status->paused;
    playback->paused.store(status->paused);
  } else if (key == '+' || key == '=' || key == '-' || key == '_') {
    const long volume = std::clamp(static_cast<long>(status->volume) + (key == '+' || key == '=' ? 1 : -1), 0L, 25L);
    status->volume = static_cast<uint32_t>(volume);
    playback->level.store(OutputLevel(volume));
  } else if (key == KEY_LEFT || key == KEY_RIGHT) {
    const double to = std::max(0.0, state.position_seconds + (key == KEY_RIGHT ? kSeekStep : -kSeekStep));
    AudioLock lock(device);
    mgm_seek_seconds(song, to);
    outcome.moved = true;
  } else if (key == KEY_UP || key == KEY_DOWN) {
    const int64_t orders = status->song->info.orders;
    int64_t order = static_cast<int64_t>(state.order) + (key == KEY_UP ? 1 : -1);
    if (order < 0) order = orders - 1;
    if (order >= orders) order = 0;
    AudioLock lock(device);
    mgm_seek_order(song, static_cast<uint32_t>(order), 0);
    outcome.moved = true;
  } else if ((key >= '0' && key <= '9') || key == '!') {
    ChooseChannels(key, solo, state, device, song);
  }
  return outcome;
}
