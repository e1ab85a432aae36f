// xm-play's one status line, cut to the terminal's width.
#pragma once
#include <mgm.h>

#include <cstdint>
#include <string>

#include "tools/xm-play/playlist_song.h"

struct Status {
  const PlaylistSong* song;
  uint32_t file, files;  // from 1
  uint32_t volume;
  bool paused;
  bool soloNext;  // 's' pressed: a digit solos
};

// The status line cut to `columns`: the time and length always, then the
// name (shortened), order and row, volume and a level meter per channel as
// room allows.
std::string StatusLine(const Status& s, const mgm_state& state, int columns);
