// xm-play's one status line, cut to the terminal's width.
#pragma once
#include <mgm.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/xm-play/playlist_song.h"

struct Status {
  const PlaylistSong* song;
  uint32_t file, files;  // from 1
  uint32_t volume;
  bool paused;
  bool soloNext;  // 's' pressed: a digit solos
};

// The status line cut to `columns`: the time and length always, then the
// name (shortened), order, pattern and row, the channels with a level
// meter each, speed and BPM, and volume, as room allows (80 columns hold
// all but the volume). Paused, the meters show nothing heard.
std::string StatusLine(const Status& s, const mgm_state& state, int columns);

// What a song is, printed when it starts: "a.xm: \"title\" (XM, MilkyTracker),
// 8 channels, 3 patterns, 3 instruments, 0:30.7".
std::string SongSummary(const PlaylistSong& song, const std::string& path);

// The keys, one a line, for the help screen ('h' or '?').
const std::vector<std::string>& KeyHelp();
