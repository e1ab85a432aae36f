// xm-play's run: the playlist through the device, one song at a time, with
// the status line or a plain log and the keys.
#pragma once
#include "tools/xm-play/options.h"

// Plays the playlist as the options say; the exit status (1 when a file
// could not play, 128 + the signal that stopped it).
int PlayModules(const PlayOptions& options);
