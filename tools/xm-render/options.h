// xm-render's command line.
#pragma once
#include <mgm.h>

#include <cstdint>
#include <string>

#include "tools/xm-render/sound_file.h"

struct RenderOptions {
  std::string input;
  std::string output;
  long loops = -1;      // -1: not given
  double seconds = -1;  // < 0: not given
  long volume = 25;
  bool info = false;
  std::string mute;
  std::string solo;
  long startOrder = 0;
  long rate = 48000;
  std::string format = "s16";
  int interpolation = MGM_INTERPOLATION_LINEAR;
  bool quiet = false;
  SoundKind kind = SoundKind::kWav;
  WavSamples samples = WavSamples::kInt16;
};

// Fills `o` from the command line: -1 to go on, else the exit status
// (after --help, --version or a usage error).
int ParseRenderOptions(int argc, char** argv, RenderOptions* o);

// Whole passes to play: N of --loops, else 1, or 0 (for ever) when only a
// duration was asked for.
uint32_t PassesOf(const RenderOptions& o);
// How the song is opened: the rate and the repeats the passes need.
mgm_options SongOptionsOf(const RenderOptions& o);
