// xm-play's keys: space pause, left/right seek 5 s, up/down next/previous
// order, n/p next/previous file, 1 ... 9, 0 mute channel 1 ... 10, s and a
// digit solo it, ! everything heard again, + and - volume, q quits.
#pragma once
#include <mgm.h>

#include "tools/xm-play/audio_output.h"
#include "tools/xm-play/status_line.h"

// What a key asks of the playlist.
enum class Next { kStay, kNextFile, kPreviousFile, kQuit };

struct KeyOutcome {
  Next next = Next::kStay;
  bool moved = false;  // the song's position jumped: the pattern view starts again
};

// Acts on one key from ReadKey (KEY_NONE does nothing) for the song of
// `status`, whose state was `state` just before.
KeyOutcome HandleKey(int key, const mgm_state& state, SDL_AudioDeviceID device, Playback* playback,
                     Status* status);
