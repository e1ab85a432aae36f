// One file of xm-play's playlist, loaded and set up to play.
#pragma once
#include <mgm.h>

#include <string>

#include "tools/xm-play/options.h"

// Frames per second of the device and of every song.
constexpr int kPlayRate = 48000;

struct PlaylistSong {
  mgm_song* song = nullptr;
  mgm_info info{};
  std::string name;  // the title, trimmed, or the file name when it has none
  // Where the render's second pass enters the song, in the first pass's
  // seconds: a looping song's later passes map onto the song's time there.
  double loopEntry = 0;
};

// Loads a file of the playlist and sets it up as the settings say. False
// with a message printed when it cannot play; *usage then tells that the
// settings do not fit the one file given (`alone`; in a playlist that file
// is skipped).
bool LoadPlaylistSong(const std::string& path, const SongSettings& settings, bool alone, PlaylistSong* out,
                      bool* usage);

// The song's time of a position of the render (which counts every pass).
double SongTime(const PlaylistSong& s, double position);

// "1:05.3": minutes, seconds and tenths.
std::string ClockText(double seconds);
