// Which frames to capture: "0,296,1600", "100-200" or a mix of both.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FrameRange {
  uint64_t first;
  uint64_t last;  // inclusive
};

// False (with *error set) for an empty list, a malformed number or a range
// whose end lies before its start.
bool ParseFrameSelection(const std::string& text, std::vector<FrameRange>* ranges,
                         std::string* error);
// Seconds of the presentation, "10-25" (frames 1200 ... 2999 at 120 per
// second: the end is exclusive) or "12.5" (the one frame at that time).
bool ParseTimeSelection(const std::string& text, uint32_t framesPerSecond,
                        std::vector<FrameRange>* ranges, std::string* error);
bool FrameSelected(const std::vector<FrameRange>& ranges, uint64_t frame);
uint64_t LastSelectedFrame(const std::vector<FrameRange>& ranges);
