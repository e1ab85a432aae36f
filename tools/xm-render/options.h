// xm-render's command line.
#pragma once
#include <mgm.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/xm-render/sound_file.h"

struct RenderOptions {
  std::vector<std::string> files;   // as given: the modules, perhaps OUT last
  std::vector<std::string> inputs;  // the modules
  std::string output;  // OUT, named for one module; "" when each goes beside its module
  std::string outDir;  // --out-dir, "" for beside each module
  std::string kindWord;  // --kind, "" when not given
  long loops = -1;      // -1: not given
  double seconds = -1;  // < 0: not given
  long volume = 25;
  bool info = false;
  bool render = true;  // false for --info alone
  std::string mute;
  std::string solo;
  long startOrder = 0;
  long rate = 48000;
  std::string format = "s16";
  int interpolation = MGM_INTERPOLATION_LINEAR;
  bool quiet = false;
  SoundKind kind = SoundKind::kWav;  // of OUT, or --kind's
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
