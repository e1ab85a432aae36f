// Frame buffers as files: PNG images the right way up.
#pragma once
#include <cstdint>
#include <string>

// Writes a bottom-up 0xAARRGGBB frame as an RGBA PNG, top row first, alpha
// forced opaque (the frame's alpha bytes carry no meaning). False (errno
// set, nothing left behind) when it cannot be written whole.
bool WriteFramePng(const std::string& path, const uint32_t* pixels, int width, int height);

// Writes top-down RGBA bytes as a PNG the same checked way.
bool WriteRgbaPng(const std::string& path, const uint8_t* rgba, int width, int height);
