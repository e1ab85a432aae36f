// molten-glass-capture's command line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/frame_selection.h"
#include "tools/common/frame_scale.h"

// The presentation's frames per second.
constexpr int kFrameRate = 120;

struct CaptureOptions {
  uint32_t seed = 0;
  std::vector<FrameRange> frames;
  int fps = kFrameRate;
  bool scaled = false;
  FrameSize size{640, 480};
  std::string outDir;
  bool hash = false;
  std::string videoPath;
  std::string audioPath;
  bool noAudio = false;
  bool quiet = false;
};

// Fills `o` from the command line: -1 to go on, else the exit status
// (after --help, --version or a usage error).
int ParseCaptureOptions(int argc, char** argv, CaptureOptions* o);
