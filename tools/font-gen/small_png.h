// Writes the atlas as small as an 8-bit RGBA PNG gets: no row filters (the
// three pixel values repeat in long runs) and zlib's best compression, where
// the PNG writer's own deflate is far weaker. The atlas is embedded in the
// presentation, so every byte counts.
#pragma once
#include <cstdint>
#include <string>

// Top-down RGBA bytes. False (errno set, nothing left behind) when the file
// cannot be written whole.
bool WriteSmallPng(const std::string& path, const uint8_t* rgba, int width, int height);
