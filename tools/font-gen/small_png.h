// Writes the atlas as small as an 8-bit RGBA PNG gets: no row filters (the
// three pixel values repeat in long runs) and zlib's best compression, where
// the writer's own deflate is far weaker. The atlas is embedded in the
// presentation, so every byte counts.
#pragma once
#include <cstdint>

// Nonzero on success.
int WriteSmallPng(const char* path, int width, int height, const uint8_t* rgba);
