// Nearest-neighbour scaling of a bottom-up frame, as the window stretch of
// the presentation shows it (e.g. 640x480 to 1440x1080 or 1920x1080).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FrameSize {
  int width;
  int height;
};

// "WxH" with both sides 16 ... 7680; false with *error set otherwise.
bool ParseFrameSize(const std::string& text, FrameSize* size, std::string* error);
// Source pixel of target column x: x * sourceWidth / targetWidth (and the
// same for rows), so every source pixel covers a whole block or a block
// one wider.
void ScaleFrame(const uint32_t* pixels, int width, int height, FrameSize target,
                std::vector<uint32_t>* out);
