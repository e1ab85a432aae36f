// Frame buffers as files: PNG images the right way up.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes a bottom-up 0xAARRGGBB frame as an RGB PNG, top row first (the
// frame's alpha bytes carry no meaning: the picture is opaque). False
// (errno set, nothing left behind) when it cannot be written whole.
bool WriteFramePng(const std::string& path, const uint32_t* pixels, int width, int height);

// Writes top-down RGBA bytes as a PNG the same checked way.
bool WriteRgbaPng(const std::string& path, const uint8_t* rgba, int width, int height);

// The PNG file of a bottom-up frame as bytes (what WriteFramePng writes):
// 8-bit RGB, each row with filter type 0 (none, as ffmpeg's encoder does by
// default) but a row that repeats the one above it with type 2 (up: all
// zeros), the rows deflated whole by libdeflate at level 7.
bool EncodeFramePng(const uint32_t* pixels, int width, int height, std::vector<uint8_t>* png);
