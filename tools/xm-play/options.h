// xm-play's command line: the playlist and how each song is set up.
#pragma once
#include <string>
#include <vector>

// How every song of the playlist starts.
struct SongSettings {
  bool loop = false;
  double seek = -1;  // < 0: not given
  long startOrder = 0;
  std::string mute, solo;
};

struct PlayOptions {
  std::vector<std::string> paths;
  SongSettings song;
  long volume = 25;
  bool pattern = false;
  bool quiet = false;
};

// Fills `options` from the command line: -1 to go on, else the exit status
// (after --help, --version or a usage error).
int ParsePlayOptions(int argc, char** argv, PlayOptions* options);
