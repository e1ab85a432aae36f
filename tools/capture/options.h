// molten-glass-capture's command line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/frame_selection.h"
#include "tools/common/frame_scale.h"

// The presentation's frames per second.
constexpr int kFrameRate = 120;
// The frames of 24 hours of show, the most one run draws.
constexpr uint64_t kMostFrames = uint64_t{24} * 3600 * kFrameRate;

struct CaptureOptions {
  uint32_t seed = 1;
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
